#pragma once

// Turns a comma-separated point file into point rows, by the loader's rules: one row
// [line number, x, y, z] per line (a line feed ends a line, a carriage return before it
// or at the very end of the file goes with it); fields split at commas with empty
// fields dropped, each read as atof reads it; a line sets only the coordinates its
// fields reach and the others keep the line before's (0.0 on the first line).
//
// A regular file may be split at line boundaries into chunks parsed on several threads;
// the coordinates a chunk's first lines do not reach are resolved from the chunks before
// it once all are parsed, so the result is the sequential reader's bit for bit. With
// threads = 1 the sequential reader runs: the reference the split is held to.
//
// Optionally one more field, column timeColumn counting from 1 as fields are counted
// above, is read as seconds into `times`, under the same carrying rule.
//
// Safe to call from any thread; touches nothing but its arguments.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "state.h"

// Bytes of the file a chunk of the split nominally holds; chunks end at a line feed.
constexpr std::size_t kDefaultParseChunkBytes = std::size_t{8} << 20;

// How far a parse has got, readable from another thread while it runs.
struct ParseProgress {
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint64_t> bytesTotal{0};
    // Setting this makes a running parse stop soon with ParseOutcome::cancelled.
    std::atomic<bool> cancel{false};
    // 0 before the parse knows the file's size, 1 when it is through.
    double fraction() const;
};

struct ParseSettings {
    unsigned threads = 0;  // 0: one a processor; 1: the sequential reader
    std::size_t chunkBytes = kDefaultParseChunkBytes;
    int timeColumn = 0;  // 0: no time column
    ParseProgress* progress = nullptr;
    // Called by a split read once the lines are counted, before they are parsed: the
    // moment at which tests change the file under the read.
    std::function<void()> betweenPasses;
};

struct ParsedPointFile {
    std::vector<PointRow> rows;
    // One a row when a time column was asked for and at least one line reaches it;
    // empty otherwise.
    std::vector<double> times;
    // The largest x, y and z of the rows as the loader has always noted them: the first
    // row's value, then every strictly larger one (0.0 without rows).
    double maxX = 0.0;
    double maxY = 0.0;
    double maxZ = 0.0;
};

enum class ParseOutcome {
    parsed,
    cannotOpen,
    // The file shrank, grew, was rewritten or removed while it was read (split reads only).
    changedWhileRead,
    cancelled,
};

// Parses the file at path into `into`, building the rows in the storage `into.rows`
// already holds when it is about the right size. On any outcome but parsed, `into` is
// unspecified except when the file cannot be opened: then it is untouched.
ParseOutcome parsePointFile(const char* path, const ParseSettings& settings, ParsedPointFile& into);
