/*
 * Finds the first time in a column that is not finite or is smaller than the one before it, and
 * reports it with a row number counted from 1.
 */
#include "loading/timeColumn.h"

#include <cmath>
#include <cstdio>

namespace {

std::string describe(const char* what, double value, double before) {
    char text[96];
    std::snprintf(text, sizeof text, what, value, before);
    return text;
}

}  // namespace

std::optional<TimeFault> findTimeFault(const std::vector<double>& times) {
    if (times.empty()) return TimeFault{1, "the table has no time column"};
    for (std::size_t index = 0; index < times.size(); ++index) {
        // Tested before the order, because a comparison with NaN is false and would let it pass.
        // Equal neighbours are accepted.
        if (!std::isfinite(times[index])) return TimeFault{index + 1, describe("time %g is not a number of seconds", times[index], 0)};
        if (index > 0 && times[index] < times[index - 1]) {
            return TimeFault{index + 1, describe("time %g goes back from %g", times[index], times[index - 1])};
        }
    }
    return std::nullopt;
}
