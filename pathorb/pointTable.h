#pragma once

#include "pointFileParse.h"
#include "state.h"

// The point file the file command loads, looked up in the working directory.
constexpr const char* kPointFileName = "3dpoints.csv";

// Reads the comma-separated point file at path into state. pointTable becomes one row
// [line number, x, y, z] per line; rowCount the number of rows plus one; maxX, maxY and
// maxZ the largest coordinates of this load (0.0 when it has no rows). Returns false,
// changing nothing, when the file cannot be opened or keeps changing while it is read
// (readPointTable). Large files are parsed on several
// threads with the same result (pointFileParse.h).
//
// The two steps are the file command's wherever its load runs: in the hook that took
// the command, or on a worker (loading/loadJob.h) with the table put in place between
// frames.
bool loadPointTable(VisualizerState& state, const char* path);

// Reads the point file at path by the file command's rules into `into` (settings say
// how: threads, progress, a time column). A file that changes while it is read is read
// again, up to three times in all; then ParseOutcome::changedWhileRead, and the table in
// place stays as it is.
ParseOutcome readPointTable(const char* path, ParseSettings settings, ParsedPointFile& into);

// Puts a table read in place: its rows become pointTable (the rows in place go to
// `read`, for the caller to free), rowCount and the maxima follow.
void installPointTable(VisualizerState& state, ParsedPointFile& read);
