#pragma once

// One load of a point file on a thread of its own, so that frames keep drawing the
// table in place while the file is read and parsed.
//
// Contract: the main thread alone calls every member. start() while no job runs;
// progress() at any time; takeIfFinished() every frame: it gives the outcome once the
// job is through and nothing before, without ever waiting. The thread lives on between
// jobs: waiting for a thread to end could hold a frame for as long as the scheduler
// keeps the low-priority thread from running. The destructor cancels a job still
// running and ends the thread. The job touches nothing of the
// program's state: what it read is handed over by takeIfFinished() and put in place by
// the caller, between frames.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "loading/pointColumns.h"
#include "player/pathConfinement.h"
#include "pointFileParse.h"
#include "timeColumn.h"

struct LoadRequest {
    std::string path;
    // A named file (the player's reader: headers, other separators, refusals) or the
    // point file by the core loader's rules.
    bool named = false;
    // Which columns of a named file hold x, y, z and the time.
    ColumnRequest columns;
    // Named files opened from commands of peers beyond loopback stay beneath the working
    // directory, reloads of them too.
    Confinement confinement = Confinement::none;
};

struct FinishedLoad {
    LoadRequest request;
    bool loaded = false;
    std::string failure;             // why not, when not loaded
    ParsedPointFile table;           // complete only when loaded
    int linesSkipped = 0;            // named files: header, units and blank lines
    std::string columns;             // named files with a header: the columns read
    bool endsWithLineBreak = false;  // named files: the last byte ends a line
    std::optional<TimeFault> timeFault;
};

// The same read on the calling thread, to its end: a file small enough to read within a
// frame is put in place in the hook that asked for it.
// progress, when given, counts the bytes read and may cancel the read.
FinishedLoad readNow(LoadRequest request, ParseProgress* progress = nullptr);

class LoadJob {
public:
    LoadJob() = default;
    ~LoadJob();
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;

    void start(LoadRequest request);
    // True from start() until takeIfFinished() has handed the outcome over.
    bool running() const { return busy; }
    // Fraction of the file read so far (0 when no job runs).
    double progress() const;
    std::optional<FinishedLoad> takeIfFinished();

private:
    void work();

    std::thread worker;
    std::mutex lock;
    std::condition_variable wake;
    bool jobWaiting = false;  // under lock
    bool ending = false;      // under lock
    // The worker is reading into the current job's buffers (under lock): a new job must
    // not replace them until it is done.
    bool working = false;
    std::condition_variable idle;
    bool busy = false;  // main thread only
    std::unique_ptr<ParseProgress> parseProgress;
    std::unique_ptr<FinishedLoad> result;
    std::atomic<bool> finished{false};
};
