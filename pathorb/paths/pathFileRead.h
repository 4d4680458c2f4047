#pragma once

// The read behind /pathorb/path/load and /pathorb/path/load-long: the loader's own
// (loading/loadJob.h), on a thread of the caller's, so that a named path's file is
// opened, confined, bounded and parsed exactly as the main path's is. A point file
// gives one table (its times when the time column holds times that never go back); a
// file of many paths one table a path: a long-form table one an id
// (paths/longFormFile.h), a GPX file one a track or route (paths/gpxFile.h), a motion
// capture one a marker (paths/c3dFile.h, paths/trcFile.h), told apart by the file's first
// bytes.

#include "loading/loadJob.h"
#include "paths/pathTable.h"

enum class PathFileLayout { points, longForm };

PathTablesRead readPathFile(const LoadRequest& request, PathFileLayout layout, ParseProgress& progress);
