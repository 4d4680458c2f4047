#pragma once

// Named paths beside the main one (the table the file command and /pathorb/load fill):
// many objects on one clock, each loaded under an id from a point file, or many at once
// from a long-form file (longFormFile.h), each with its own timing (player/pathTiming.h), colour,
// visibility and trail. With no named path the program is exactly as without them.
//
// The clock is the transport's (player/playClock.h), the one the main path moves on; a
// seek, step, stop or Goto of the main path sets it to the main row's time (its row,
// or its time under the "time" clock); /pathorb/path/clock sets it in seconds. The scene's scale for the named paths is
// the main path's (its axis maxima) while it has rows, else the largest of the named paths'. Main thread only; a load
// reads its file on a thread of its own.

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

struct PathTrailCache {
    std::vector<float> vertices;  // x, y, z a vertex kept
    std::vector<int> rows;        // the row of each
    std::array<double, 3> maxima{};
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
    // the framing cameras take in.
    std::array<double, 3> lowest{};
    std::array<double, 3> highest{};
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

// The scene's scale for named paths (see above).
std::array<double, 3> sceneMaxima(const PathSet& set, const VisualizerState& main);

// Where the scene places the visible paths: the box of their rows, and one path's
// sphere at its row. Nothing when no visible path has rows, or the path is not one.
struct PlacedBox {
    SpherePosition lowest;
    SpherePosition highest;
};
std::optional<PlacedBox> visiblePathsBox(const PathSet& set, const VisualizerState& main);
std::optional<SpherePosition> visiblePathSphere(const PathSet& set, const std::string& id, const VisualizerState& main);

// The clock set to the main row's time: its row, or under the "time" clock the seconds
// of its time from the first row's; nothing changes when the main path has no rows.
void setClockToMainRow(PlayClock& clock, const VisualizerState& main, bool timeClock,
                       const std::vector<double>& mainTimes);
