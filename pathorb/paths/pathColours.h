#pragma once

// Colour by value for a named path: its trail and sphere coloured by a value of each row
// (colourBy.h: speed, time, row, x, y, z, or a value column of its table: a sensor's
// reading) through viridis, over a fixed range or the range its own values span. Each
// path has its setting and its values, kept until its table, source or rate changes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "view/colourBy.h"

struct PathTable;

struct PathColourValues {
    ColourSource builtFor = ColourSource::off;
    std::string builtForColumn;
    double rate = 0.0;
    std::vector<float> values;
    std::pair<double, double> span{};
    // Which build of the run these values are: a picture coloured by them is of one build.
    std::uint64_t build = 0;
};

struct PathColouring {
    ColourBy setting;
    // A value column's name: its values, in place of the setting's source (then off).
    std::string column;
    PathColourValues cache;
};

// The range a path's colours span now, or nothing while it is not coloured by value or
// has no rows. rate: rows a second, for the speed of rows without times.
std::optional<std::pair<double, double>> pathColourRange(PathColouring& colouring, const PathTable& table, double rate);
bool hasValueColumn(const PathTable& table, const std::string& name);
// Row's colour over range (from pathColourRange), and its coordinate in the colour map
// for a line through it (view/colourMapLines.h).
std::array<float, 3> pathRowColour(const PathColouring& colouring, std::size_t row, std::pair<double, double> range);
float pathRowMapCoordinate(const PathColouring& colouring, std::size_t row, std::pair<double, double> range);
