#pragma once

// Long-form point files: many paths in one table, one row a point of one of them, as
// motion-capture and drone-show exports write them ("tidy" data). A header line names
// the columns, in any order and case: the path's id ("id", "name", "object", "marker",
// "track" or "drone"), "x", "y" and "z", and optionally the time in seconds ("t",
// "time", "seconds" or "timestamp"). Any other named column whose every field is a
// finite number is kept as a value column of each path (a sensor's reading, for colour
// by value); the rest are skipped. Fields are separated by
// tabs, semicolons or commas (the header's first), lines end in LF, CRLF or CR; blank
// lines are skipped. Each path takes its rows in file order, numbered from 1; its times
// must not go back. Ids keep the order they first appear in.
//
// Every coordinate and time is one finite decimal number (decimalField.h:
// readWholeNumber); an id is 1 to 64 bytes of printable ASCII other than spaces. Anything
// else refuses the file naming its line: a missing column, a bad field, a line without
// every column, a time going back, a line over 1 MiB, more than kMostLongFormPaths ids,
// or no rows at all.

#include <cstddef>
#include <string>

#include "paths/pathTable.h"

constexpr std::size_t kMostLongFormPaths = 4096;
constexpr std::size_t kLongestPathId = 64;

PathTablesRead readLongFormFile(const std::string& path);
// The same from a descriptor the caller opened (and closes), the file named name.
PathTablesRead readLongFormFrom(int fd, const std::string& name);

// The same rules over text already read (tests, and the reader's own work).
PathTablesRead readLongFormText(const std::string& text, const std::string& name);
