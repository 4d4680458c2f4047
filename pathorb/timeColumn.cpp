/*
 * Finds the first row time that cannot be played; findTimeFault runs a whole column through the
 * same line-by-line check that row readers use, so both report faults alike.
 */
#include "timeColumn.h"

#include <cmath>
#include <cstdio>

namespace {

std::string describe(const char* what, double value, double before) {
    char text[96];
    std::snprintf(text, sizeof text, what, value, before);
    return text;
}

}  // namespace

void TimeOrderCheck::note(double time, std::size_t line) {
    // The first fault sticks: later times are neither compared nor kept.
    if (firstFault) return;
    if (!std::isfinite(time)) {
        firstFault = TimeFault{line, describe("time %g is not a number of seconds", time, 0)};
    } else if (before && time < *before) {
        // Equal times pass: 1, 1, 2 is in order.
        firstFault = TimeFault{line, describe("time %g goes back from %g", time, *before)};
    }
    before = time;
}

std::optional<TimeFault> findTimeFault(const std::vector<double>& times) {
    if (times.empty()) return TimeFault{1, "the table has no time column"};
    TimeOrderCheck check;
    for (std::size_t index = 0; index < times.size() && !check.fault(); ++index) check.note(times[index], index + 1);
    return check.fault();
}
