#pragma once

#include <deque>
#include <vector>

// The rows the sphere has been drawn at lately, as runs of rows played one after the
// other, so that the trail of the last N rows follows playback and never draws a
// segment across a jump: a wrap from one end of the table to the other starts a new run,
// and so does a turn of direction; a jump (a Goto, a seek, a new table) forgets the
// runs before it.

// Rows lowRow..highRow, both included.
struct RowSpan {
    int lowRow;
    int highRow;
};

class TrailHistory {
public:
    // The sphere jumped to row: what was played before no longer leads to it.
    void restart(int row);

    // Playback moved the sphere to row, forwards or backwards, in a table whose last row
    // is lastRow. A move against the direction is a wrap past the table's end.
    void advance(int row, bool forwards, int lastRow);

    // The spans that hold the last `rows` rows played, the newest last; rows must be
    // positive.
    std::vector<RowSpan> lastRows(int rows) const;

    // The table's first `dropped` rows went (a row cap): runs count from the new first
    // row; what was played on rows dropped is forgotten.
    void dropFirstRows(int dropped);

private:
    struct Run {
        int from;
        int to;
    };
    void startRun(int from, int to);

    std::deque<Run> runs;
};
