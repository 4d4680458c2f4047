/*
 * Turns table rows into numbers for the colour map and keeps them as floats. RowValues::follow
 * compares the state with what its values were built for, clears them on a mismatch, then has add
 * work out each row not yet held through rowValue and widen the span. colourFraction and
 * colourMapCoordinate place a value within a range. After the table changes, follow has to run
 * before at or span describe it.
 */
#include "view/colourBy.h"

#include <algorithm>
#include <cmath>

namespace {

struct NamedSource {
    ColourSource source;
    const char* name;
};

// Serves both directions, name to source and back. A new source also needs a case in rowValue and
// its name in colourSourceChoices.
constexpr NamedSource kSources[] = {
    {ColourSource::off, "off"}, {ColourSource::speed, "speed"}, {ColourSource::time, "time"},
    {ColourSource::row, "row"}, {ColourSource::x, "x"},         {ColourSource::y, "y"},
    {ColourSource::z, "z"},
};

// Coordinates sit in columns 1 to 3, so column 0 takes no part.
double distance(const PointRow& a, const PointRow& b) {
    return std::sqrt((a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]) + (a[3] - b[3]) * (a[3] - b[3]));
}

// The distance to the row before over the time between them; the first row the second's.
double speedAt(const std::vector<PointRow>& table, const std::vector<double>& times, double rate, std::size_t row) {
    if (table.size() < 2) return 0.0;
    const std::size_t to = std::max<std::size_t>(row, 1);
    const double step = distance(table[to - 1], table[to]);
    // Times that stand still or fall would divide by zero or give a negative speed, so that pair
    // uses the rate. A step of 2 between times 1.0 and 1.5 gives 4; with equal times and a rate of
    // 30 it gives 60.
    const bool timed = times.size() == table.size() && times[to] > times[to - 1];
    if (timed) return step / (times[to] - times[to - 1]);
    return step * (rate > 0 ? rate : 1.0);
}

}  // namespace

double rowValue(ColourSource source, const std::vector<PointRow>& table, const std::vector<double>& times, double rate,
                std::size_t row) {
    // The row must be inside the table; nothing here checks it.
    const PointRow& point = table[row];
    switch (source) {
        case ColourSource::speed:
            return speedAt(table, times, rate, row);
        case ColourSource::time:
            return row < times.size() ? times[row] : 0.0;
        case ColourSource::row:
            return static_cast<double>(row);
        case ColourSource::x:
            return point[1];
        case ColourSource::y:
            return point[2];
        case ColourSource::z:
            return point[3];
        case ColourSource::off:
        default:
            return 0.0;
    }
}

const char* colourSourceName(ColourSource source) {
    for (const NamedSource& named : kSources) {
        if (named.source == source) return named.name;
    }
    return "off";
}

std::optional<ColourSource> colourSourceNamed(const std::string& name) {
    for (const NamedSource& named : kSources) {
        if (name == named.name) return named.source;
    }
    return std::nullopt;
}

const char* colourSourceChoices() { return "\"off\", \"speed\", \"time\", \"row\", \"x\", \"y\" or \"z\""; }

void RowValues::follow(const VisualizerState& state, const std::vector<double>& times, ColourSource source) {
    // Times come and go with their rows (a load, an append), so rows alone say what changed.
    const bool same = source == builtFor && state.tableLoads == tableLoads && state.rowsDropped == rowsDropped &&
                      (source != ColourSource::speed || state.playbackFps == rate) &&
                      state.pointTable.size() >= values.size();
    // The stored rate may go stale under other sources, since switching to speed rebuilds anyway.
    if (!same) {
        values.clear();
        builtFor = source;
        tableLoads = state.tableLoads;
        rowsDropped = state.rowsDropped;
        rate = state.playbackFps;
    }
    for (std::size_t row = values.size(); row < state.pointTable.size(); ++row) add(state, times, row);
}

void RowValues::add(const VisualizerState& state, const std::vector<double>& times, std::size_t row) {
    // The first row's speed is the second's: it changes when the second row comes.
    const std::vector<PointRow>& table = state.pointTable;
    if (builtFor == ColourSource::speed && row == 1) {
        values[0] = static_cast<float>(speedAt(table, times, state.playbackFps, 1));
    }
    const auto value = static_cast<float>(rowValue(builtFor, table, times, state.playbackFps, row));
    values.push_back(value);
    // Restarts the span when row 1 rewrites the first speed, or the 0 held for a lone row would
    // stay as the lowest: 0 then 5 spans 5 to 5.
    if (values.size() == 1 || (builtFor == ColourSource::speed && row == 1)) {
        lowest = highest = values.front();
    }
    // A gap's value is no number (nor the speed to or from it): the span passes it by.
    if (std::isnan(value)) return;
    // std::min with a NaN first argument returns that NaN, so a span begun on one takes the first
    // real value instead.
    lowest = std::isnan(lowest) ? value : std::min<double>(lowest, value);
    highest = std::isnan(highest) ? value : std::max<double>(highest, value);
}

double colourFraction(double value, std::pair<double, double> range) {
    const double width = range.second - range.first;
    // Written negated so that a NaN width gives the middle too.
    if (!(width > 0)) return 0.5;
    return (value - range.first) / width;
}

float colourMapCoordinate(double value, std::pair<double, double> range) {
    const double fraction = colourFraction(value, range);
    if (std::isnan(fraction)) return 0.0f;
    if (std::isinf(fraction)) return fraction > 0 ? 1.0f : 0.0f;
    return static_cast<float>(fraction);
}
