#include "paths/pathColours.h"

#include <algorithm>

#include "paths/pathTable.h"
#include "view/viridis.h"

namespace {

void buildValues(PathColourValues& cache, ColourSource source, const PathTable& table, double rate) {
    cache.builtFor = source;
    cache.rate = rate;
    cache.values.resize(table.rows.size());
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        cache.values[row] = static_cast<float>(rowValue(source, table.rows, table.times, rate, row));
    }
    const auto [lowest, highest] = std::minmax_element(cache.values.begin(), cache.values.end());
    cache.span = cache.values.empty() ? std::pair<double, double>{} : std::pair<double, double>{*lowest, *highest};
}

}  // namespace

std::optional<std::pair<double, double>> pathColourRange(PathColouring& colouring, const PathTable& table,
                                                         double rate) {
    const ColourSource source = colouring.setting.source;
    if (source == ColourSource::off || table.rows.empty()) return std::nullopt;
    PathColourValues& cache = colouring.cache;
    // Only speed depends on the rate, and only for rows without times.
    const bool rateMatters = source == ColourSource::speed && table.times.size() != table.rows.size();
    if (cache.builtFor != source || cache.values.size() != table.rows.size() || (rateMatters && cache.rate != rate)) {
        buildValues(cache, source, table, rate);
    }
    return colouring.setting.range ? *colouring.setting.range : cache.span;
}

std::array<float, 3> pathRowColour(const PathColouring& colouring, std::size_t row, std::pair<double, double> range) {
    return viridisColour(colourFraction(colouring.cache.values[row], range));
}
