/*
 * Turns one value of each row of a path's table into a colour or a colour-map coordinate.
 * pathColourRange comes first: it rebuilds the path's cached values when they no longer match the
 * setting, and returns the range to colour over. pathRowColour and pathRowMapCoordinate then only
 * read that cache, once for each row drawn.
 */
#include "paths/pathColours.h"

#include <algorithm>

#include "paths/pathTable.h"
#include "view/viridis.h"

namespace {

// The pointer leads into the table, so it holds only until the table's columns change.
const std::vector<float>* columnValues(const PathTable& table, const std::string& name) {
    for (const PathTable::ValueColumn& column : table.columns) {
        if (column.name == name) return &column.values;
    }
    return nullptr;
}

// One count for all paths, so two builds never share a number; 0 is left to a cache not built yet.
std::uint64_t valuesBuilt = 0;

void buildValues(PathColourValues& cache, const PathColouring& colouring, const PathTable& table, double rate) {
    cache.build = ++valuesBuilt;
    cache.builtFor = colouring.setting.source;
    cache.builtForColumn = colouring.column;
    cache.rate = rate;
    if (const std::vector<float>* values = columnValues(table, colouring.column)) {
        cache.values = *values;
    } else {
        cache.values.resize(table.rows.size());
        for (std::size_t row = 0; row < table.rows.size(); ++row) {
            cache.values[row] =
                static_cast<float>(rowValue(colouring.setting.source, table.rows, table.times, rate, row));
        }
    }
    const auto [lowest, highest] = std::minmax_element(cache.values.begin(), cache.values.end());
    // On an empty range minmax_element returns the end, which must not be read. Values 2, 5, 3
    // give the span 2 to 5.
    cache.span = cache.values.empty() ? std::pair<double, double>{} : std::pair<double, double>{*lowest, *highest};
}

}  // namespace

bool hasValueColumn(const PathTable& table, const std::string& name) { return columnValues(table, name) != nullptr; }

std::optional<std::pair<double, double>> pathColourRange(PathColouring& colouring, const PathTable& table,
                                                         double rate) {
    const ColourSource source = colouring.setting.source;
    const bool byColumn = !colouring.column.empty();
    if (table.rows.empty() || (source == ColourSource::off && !byColumn)) return std::nullopt;
    // A table loaded anew may lack the column.
    if (byColumn && !columnValues(table, colouring.column)) return std::nullopt;
    PathColourValues& cache = colouring.cache;
    // Only speed depends on the rate, and only for rows without times.
    const bool rateMatters = source == ColourSource::speed && table.times.size() != table.rows.size();
    if (cache.builtFor != source || cache.builtForColumn != colouring.column ||
        cache.values.size() != table.rows.size() || (rateMatters && cache.rate != rate)) {
        buildValues(cache, colouring, table, rate);
    }
    // A fixed range takes the span's place only in the answer; the cached span stays that of the
    // values, so dropping the fixed range needs no rebuild.
    return colouring.setting.range ? *colouring.setting.range : cache.span;
}

// The row is not checked against the cache: call pathColourRange for the same table first, and
// pass a row below its row count.
std::array<float, 3> pathRowColour(const PathColouring& colouring, std::size_t row, std::pair<double, double> range) {
    return viridisColour(colourFraction(colouring.cache.values[row], range));
}

float pathRowMapCoordinate(const PathColouring& colouring, std::size_t row, std::pair<double, double> range) {
    return colourMapCoordinate(colouring.cache.values[row], range);
}
