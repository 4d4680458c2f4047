#pragma once

// Named paths beside the main one (the table the file command and /pathorb/load fill):
// many objects on one clock, each loaded under an id from a point file, or many at once
// from a long-form file (longFormFile.h), each with its own timing (player/pathTiming.h), colour,
// visibility and trail. With no named path the program is exactly as without them.
//
// The clock is the transport's (player/playClock.h), the one the main path moves on; a
// seek, step, stop or Goto of the main path sets it to the main row's time (its row,
// or its time under the "time" clock); /pathorb/path/clock sets it in seconds. Every path is drawn with the scene's
// placement (view/scenePlacement.h): under the core's, the axis maxima it divides by are the main path's while it has
// rows, else the largest of the named paths'; the fit placement frames the box of every path's rows, the main path's
// with them. Main thread only; a load reads its file on a thread of its own.

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loading/appendLive.h"
#include "loading/appendRows.h"
#include "loading/loadJob.h"
#include "paths/pathColours.h"
#include "paths/pathTable.h"
#include "player/commandTable.h"
#include "player/pathTiming.h"
#include "spherePlacement.h"
#include "state.h"
#include "view/scenePlacement.h"

struct PathTrailCache {
    std::vector<float> vertices;  // x, y, z a vertex kept
    std::vector<int> rows;        // the row of each
    Placement placement;
    double pixelsAcross = 0.0;
    bool built = false;
    // Which build of the run this is: a picture of the trail is of one build.
    std::uint64_t build = 0;
};

struct NamedPath {
    std::string id;
    PathTable table;
    PathTiming timing;
    bool visible = true;
    std::array<float, 3> colour{};
    int trailRows = 0;  // 0 off, -1 whole, n the last n rows
    PathPlace place;
    PathTrailCache trail;
    PathColouring colouring;
    // Its rows' lowest and highest coordinates on each axis (x, y, z), for the box that
    // the framing cameras take in and the fit placement frames.
    DataBox extent;
    // Appends (pathAppendCommands.h): the most rows kept (0: all), and live follow: while
    // on, the row its latency behind the newest shown in place of the clock's.
    std::size_t maxRows = 0;
    LiveFollow live;
    // What its subscribers were last told (pathCommands.h).
    struct Pushed {
        bool known = false;
        std::size_t row = 0;
        int64_t rowMicros = 0;
        PathPhase phase = PathPhase::waiting;
    } pushed;
};

struct LaunchSettings;

struct PendingPathLoad {
    std::string id;  // empty for a long-form file: its ids name the paths
    std::string file;
    // Read on a thread of its own; a newer load of the same id cancels it.
    std::unique_ptr<ParseProgress> progress;
    std::future<PathTablesRead> read;
    Completion reply;
    const LaunchSettings* settings;  // the session's, which outlives its loads
};

struct PathSet {
    std::vector<NamedPath> paths;
    // The main row the clock last followed: a row other than it was moved there by a
    // seek, a step or a Goto, which sets the clock to the row's time.
    int mainRowOnClock = -1;
    // How the loader reads a named file now (its time column); set by the session.
    std::function<LoadRequest(const std::string& file, Confinement confinement)> fileRequest;
    // The main path's times, one a row or none (the loader keeps them); set by the session.
    std::function<const std::vector<double>&()> mainTimes;
    std::vector<PendingPathLoad> loads;
    int64_t lastProgressPushMicros = 0;
    unsigned coloursGiven = 0;
    // The path the follow camera tracks; empty: the main path.
    std::string followed;

    NamedPath* find(const std::string& id);
    // Puts a table read under id: a new path (the next colour), or the path of that id
    // with its table replaced and its timing and look kept.
    NamedPath& install(const std::string& id, PathTable table);
};

// The writers of a named path's table beside install: rows at its end (accepted by
// appendRefusal: its times and value columns stay one a row, a value column carrying
// the row above's value as the point reader carries a field a line leaves out), and its
// oldest rows dropped down to its row cap (the rows kept keep their numbers, the maxima
// become the kept rows' by the loader's rule). What is drawn from the table is built anew.
void appendToPath(NamedPath& path, const AppendBatch& batch);
// Returns how many rows were dropped.
std::size_t dropRowsBeyondPathCap(NamedPath& path);

// The axis maxima of the core's placement (see above).
std::array<double, 3> sceneMaxima(const PathSet& set, const VisualizerState& main);
// The box of every named path's rows, shown or hidden: hiding a path does not move the others.
DataBox boxOfPaths(const PathSet& set);

// Where placement puts the visible paths: the box of their rows, and one path's sphere at
// its row. Nothing when no visible path has rows, or the path is not one.
struct PlacedBox {
    SpherePosition lowest;
    SpherePosition highest;
};
std::optional<PlacedBox> visiblePathsBox(const PathSet& set, const Placement& placement);
std::optional<SpherePosition> visiblePathSphere(const PathSet& set, const std::string& id, const Placement& placement);

// The clock set to the main row's time: its row, or under the "time" clock the seconds
// of its time from the first row's; nothing changes when the main path has no rows.
void setClockToMainRow(PlayClock& clock, const VisualizerState& main, bool timeClock,
                       const std::vector<double>& mainTimes);
