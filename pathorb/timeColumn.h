#pragma once

// The times of a table's rows, in seconds, as a time column gives them, and the test a
// table must pass before rows can be played at their times: every time finite and none
// before the one above it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The column read as seconds unless `--time-column N` or `/pathorb/time-column N` says
// otherwise: the one after x, y and z.
constexpr int kDefaultTimeColumn = 4;

// Why times cannot be played: the line (from 1) and what is wrong with it.
struct TimeFault {
    std::size_t line;
    std::string reason;
};

// The first line whose time is not finite or goes back from the line before; nothing
// when the times can be played. A table without times gives a fault at line 1.
std::optional<TimeFault> findTimeFault(const std::vector<double>& times);

// The same test line by line, for readers that know each row's line in the file.
class TimeOrderCheck {
public:
    void note(double time, std::size_t line);
    const std::optional<TimeFault>& fault() const { return firstFault; }

private:
    std::optional<double> before;
    std::optional<TimeFault> firstFault;
};
