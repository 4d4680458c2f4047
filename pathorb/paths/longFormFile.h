#pragma once

// Long-form point files: many paths in one table, one row a point of one of them, as
// motion-capture and drone-show exports write them ("tidy" data). A header line names
// the columns, in any order and case: the path's id ("id", "name", "object", "marker",
// "track" or "drone"), "x", "y" and "z", and optionally the time in seconds ("t",
// "time", "seconds" or "timestamp"). Any other named column whose every field is a
// finite number is kept as a value column of each path (a sensor's reading, for colour
// by value); the rest are skipped. A UTF-8 byte-order mark before the header is skipped.
// Fields are separated by tabs, semicolons or commas (the header's first), and may be
// quoted as spreadsheets quote them (paths/delimitedFields.h); lines end in LF, CRLF or
// CR; blank lines are skipped. Each path takes its rows in file order, numbered from 1;
// its times must not go back, and the paths start on the file's times (paths/pathTable.h:
// startTogether). Ids keep the order they first appear in.
//
// Every coordinate and time is one finite decimal number (decimalField.h:
// readWholeNumber), quoted or not; an id is 1 to 64 bytes of printable ASCII other than
// spaces. Anything else refuses the file naming its line, and quoting it escaped
// (pointFileParse.h: quoteLine): a missing column, a bad field, a quote left open, a line
// without every column, a time going back, a line over kLongestLongFormLine, more than
// kMostLongFormPaths ids, or no rows at all; and a file over kLargestNamedFile
// (pointFileParse.h). A file of UTF-16 text is refused as such (loading/loadFailure.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "paths/pathTable.h"
#include "pointFileParse.h"

constexpr std::size_t kMostLongFormPaths = 4096;
// The longest line, in bytes without its end: a row of a few hundred columns is far
// shorter, so a longer line means the file is not a table of points.
constexpr std::size_t kLongestLongFormLine = std::size_t{1} << 20;

// Reads the file open as fd, named `name` in refusals: a regular file only, of at most
// kLargestNamedFile bytes by its size when looked at, read from its start a buffer at a
// time whatever its offset (which it leaves as it was). The caller keeps the descriptor
// and closes it. progress, when given, counts the bytes read and may cancel the read.
PathTablesRead readLongFormFrom(int fd, const std::string& name, ParseProgress* progress = nullptr);

// Opens the file at path (without waiting on a FIFO) and reads it as readLongFormFrom does.
PathTablesRead readLongFormFile(const std::string& path);

// The same rules over text already in memory, line by line as a file's.
PathTablesRead readLongFormText(const std::string& text, const std::string& name);
