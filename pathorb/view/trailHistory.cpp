#include "view/trailHistory.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Enough for the trail of any length to show every run it reaches in practice; runs
// older than these are forgotten.
constexpr std::size_t kRunsKept = 64;

int direction(int from, int to) { return to > from ? 1 : (to < from ? -1 : 0); }

}  // namespace

void TrailHistory::restart(int row) {
    runs.clear();
    startRun(row, row);
}

void TrailHistory::startRun(int from, int to) {
    runs.push_back({from, to});
    if (runs.size() > kRunsKept) runs.pop_front();
}

void TrailHistory::advance(int row, bool forwards, int lastRow) {
    if (runs.empty()) {
        restart(row);
        return;
    }
    Run& newest = runs.back();
    if (row == newest.to) return;
    const int step = forwards ? 1 : -1;
    if (direction(newest.to, row) != step) {
        // Round past the end: the run reaches the end it left by, the new one starts
        // from the other.
        newest.to = forwards ? std::max(newest.to, lastRow) : std::min(newest.to, 0);
        startRun(forwards ? 0 : lastRow, row);
        return;
    }
    if (direction(newest.from, newest.to) == -step) {
        // A turn: the way back is drawn as a run of its own.
        startRun(newest.to, row);
        return;
    }
    newest.to = row;
}

void TrailHistory::dropFirstRows(int dropped) {
    std::deque<Run> kept;
    for (const Run& run : runs) {
        if (std::max(run.from, run.to) < dropped) continue;
        kept.push_back({std::max(run.from - dropped, 0), std::max(run.to - dropped, 0)});
    }
    runs.swap(kept);
}

std::vector<RowSpan> TrailHistory::lastRows(int rows) const {
    std::vector<RowSpan> spans;
    int wanted = rows;
    for (auto run = runs.rbegin(); run != runs.rend() && wanted > 0; ++run) {
        const int length = std::abs(run->to - run->from) + 1;
        const int taken = std::min(length, wanted);
        const int oldest = run->to - direction(run->from, run->to) * (taken - 1);
        spans.push_back({std::min(oldest, run->to), std::max(oldest, run->to)});
        wanted -= taken;
    }
    std::reverse(spans.begin(), spans.end());
    return spans;
}
