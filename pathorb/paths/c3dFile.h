#pragma once

// Motion captures as C3D files hold them (the binary every capture system writes): each
// point (marker) one path, in the file's order, its rows the frames.
//
// The file is 512-byte blocks: a header block (where the parameters start, the points and
// analog words a frame, the first and last frame, the scale, where the data starts, the
// frame rate), the parameter blocks (groups and their parameters; the processor type in
// their first four bytes says how numbers are written: Intel's little-endian IEEE, DEC's
// VAX floats with little-endian integers, or SGI/MIPS's big-endian IEEE), then the frames:
// for each point its x, y and z and a fourth word (a residual and a camera mask), as 16-bit
// integers times the scale or, when the scale is negative, as floats, then the frame's
// analog samples (skipped).
//
// Read: the point count and frames from the header, or POINT:USED and POINT:FRAMES (and
// TRIAL:ACTUAL_START_FIELD/ACTUAL_END_FIELD) for the counts a 16-bit header word cannot
// hold; the labels (POINT:LABELS, then LABELS2) as ids (paths/pathTable.h: pathIdFrom; a
// point without a label, or whose label another took first, is "point-N", N from 1); the
// frame rate (header, else POINT:RATE) for times (frame i at i / rate seconds); coordinates
// in the file's units (POINT:UNITS, often mm). A point whose fourth word is negative is
// hidden in that frame: a gap row (paths/pathTable.h). Each path keeps the residual (its
// fourth word's low byte times the scale) as the value column "residual".
//
// Refused, with the reason: a file whose header is not C3D's, a processor type none of the
// three, parameters that run past their blocks, counts that need more frames than the file
// holds (a file that lies about its counts, or was cut short), no points or frames, more than
// kMostLongFormPaths points; and the bounds of namedFileBytes.h.

#include <cstddef>
#include <string>

#include "paths/pathTable.h"
#include "pointFileParse.h"

// Whether a file beginning with these bytes is a C3D file: its first byte a block number
// (a control character in any text) and its second C3D's key, 0x50.
bool looksLikeC3d(const unsigned char* bytes, std::size_t size);

// Reads the file open as fd, named `name` in refusals.
PathTablesRead readC3dFrom(int fd, const std::string& name, ParseProgress* progress = nullptr);
PathTablesRead readC3dBytes(const std::string& bytes, const std::string& name);
