#pragma once

// Colour by value: the trail and the sphere coloured by a value of each row through the
// viridis map (viridis.h), over a fixed range or the range the table's values span.
//
// The values a row has: "speed" (the distance from the row before, in the table's units,
// over the time between the rows: their times when the table has them and they rise, else
// one row's interval at the rate; the first row takes the second's), "time" (the row's
// time in seconds; needs a table with times), "row" (its index), "x", "y" and "z" (its
// coordinates as the file has them). "off" colours nothing: the core's picture.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state.h"

enum class ColourSource { off, speed, time, row, x, y, z };

struct ColourBy {
    ColourSource source = ColourSource::off;
    // low, high (low < high); nothing: the range of the table's values.
    std::optional<std::pair<double, double>> range;
};

const char* colourSourceName(ColourSource source);
std::optional<ColourSource> colourSourceNamed(const std::string& name);
// The names a command takes, for its refusal.
const char* colourSourceChoices();

// A row's value for a source (not off) in a table, its times (one a row, or none) and rate.
double rowValue(ColourSource source, const std::vector<PointRow>& table, const std::vector<double>& times, double rate,
                std::size_t row);

// Each row's value for a source, kept for the table until it changes: rows appended are
// added, anything else (a load, rows dropped, another source, rate or times) builds again.
class RowValues {
public:
    // times: the table's times, one a row, or empty.
    void follow(const VisualizerState& state, const std::vector<double>& times, ColourSource source);
    float at(std::size_t row) const { return values[row]; }
    bool empty() const { return values.empty(); }
    // The lowest and highest value (both 0 without rows).
    std::pair<double, double> span() const { return {lowest, highest}; }

private:
    void add(const VisualizerState& state, const std::vector<double>& times, std::size_t row);

    ColourSource builtFor = ColourSource::off;
    unsigned tableLoads = 0;
    unsigned long long rowsDropped = 0;
    double rate = 0.0;
    std::vector<float> values;
    double lowest = 0.0;
    double highest = 0.0;
};

// Where value lies in range, as the colour map takes it: 0 at the low end, 1 at the high
// end; the middle when the range has no width.
double colourFraction(double value, std::pair<double, double> range);
// The same as a line's vertex carries it into the colour map (colourMapLines.h): beyond
// the range it runs on unclamped, so that a line from inside the range to beyond it
// reaches the map's end where its value does, not at its vertex; a value that is no
// number takes the map's low end, as viridisColour gives it, and an infinite one its end.
float colourMapCoordinate(double value, std::pair<double, double> range);
