#pragma once

// GPS tracks as GPX files hold them (1.0 and 1.1, as watches, phones, planners and
// gpsbabel write them). Each track (<trk>) and each route (<rte>) with points is one path,
// in file order; a track's segments (<trkseg>) are joined in order into its one path.
// Waypoints (<wpt>) and extensions are not read.
//
// A point's latitude and longitude (its lat and lon attributes, degrees on WGS84) and its
// <ele> (metres; a point without one takes the height of the point before it, or of the
// first point that has one) are placed in east, north and up metres around the file's
// first point (eastNorthUp.h): the rows' x, y and z. A path whose every point has a <time>
// (ISO 8601, isoDateTime.h) has times, in seconds from the earliest first time of the
// file's paths, so that paths recorded together play together; times must not go back
// along a path.
//
// A path's id is its <name> with every byte that an id cannot hold (paths/pathTable.h:
// isPathId) made "_", cut to kLongestPathId bytes; a path without a name, or whose name
// another path took first, is "track-N" or "route-N" (N: its place among the file's tracks
// or routes, from 1).
//
// Refused, naming the line: XML that is not well formed, a root element other than <gpx>,
// a point without a lat or lon that is a number of degrees, an <ele> that is not a number,
// a <time> that is not a date-time or goes back, more than kMostLongFormPaths paths; and a
// file with no point at all.

#include <cstddef>
#include <string>

#include "paths/pathTable.h"
#include "pointFileParse.h"

// Whether a file beginning with these bytes is XML (after an optional UTF-8 byte-order
// mark and blanks, a "<?xml" declaration or a "<gpx" element): a GPX file, not a table.
bool looksLikeXml(const char* bytes, std::size_t size);

// Reads the file open as fd, named `name` in refusals, by namedFileBytes.h's rules.
PathTablesRead readGpxFrom(int fd, const std::string& name, ParseProgress* progress = nullptr);

// The same over bytes in memory.
PathTablesRead readGpxText(const std::string& text, const std::string& name);
