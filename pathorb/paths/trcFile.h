#pragma once

// Motion captures as TRC files hold them (the text form OpenSim and capture systems
// export): tab-separated lines, lines ending in LF, CRLF or CR.
//   1  PathFileType  4  (X/Y/Z)  name.trc
//   2  DataRate  CameraRate  NumFrames  NumMarkers  Units  ...   (names)
//   3  100  100  1000  3  mm  ...                                (their values)
//   4  Frame#  Time  LASI  <tab>  <tab>  RASI ...                (a marker each three columns)
//   5  <tab>  <tab>  X1  Y1  Z1  X2 ...
//   then a line a frame: its number, its time in seconds, and x, y, z of each marker.
// Each marker is one path, in the order line 4 names them (ids by paths/pathTable.h's
// pathIdFrom; a marker without a name, or whose name another took first, is "marker-N");
// the frames its rows, the Time column their times. A marker whose three fields are empty
// (or missing at the line's end) in a frame is hidden there: a gap row. Blank lines are
// skipped; coordinates stay in the file's units.
//
// Refused, naming the line: a first line that is not PathFileType's, line 3 without a
// NumMarkers or NumFrames that is a whole number, line 4 naming another number of markers,
// a field that is not a number (or a marker with one or two of its fields empty), a time
// that goes back, more frames than NumFrames says or fewer at the end, no markers or frames,
// more than
// kMostLongFormPaths markers; and the bounds of namedFileBytes.h.

#include <cstddef>
#include <string>

#include "paths/pathTable.h"
#include "pointFileParse.h"

// Whether a file beginning with these bytes is a TRC file (its first word PathFileType).
bool looksLikeTrc(const char* bytes, std::size_t size);

PathTablesRead readTrcFrom(int fd, const std::string& name, ParseProgress* progress = nullptr);
PathTablesRead readTrcText(const std::string& text, const std::string& name);
