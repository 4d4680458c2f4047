#pragma once

// Loads that run on a worker thread (loadJob.h) and are put in place between frames.
//
// Contract: the main thread alone calls every member. The core's file command reads a
// regular file smaller than readAtOnceBytes (or finds none) at once, in the hook that
// took the command, puts it in place and runs its continuation there, as when every
// load ran inside the hook: nothing waits for a worker or a later frame. A larger file,
// one that is not a regular file, or any file while another load runs goes to the
// worker. A load starts from a command handler (the core's file command through
// FileCommandLoads, a named file through loadNamed, a change of the watched file through
// the watch) and is finished by
// finishLoad(), which the update hook calls first in every frame: it puts the new table
// in place (or, when the load failed or was refused, leaves the table as it was) and
// then runs the load's continuation (the Done reply, a done or fail). While busy(), the
// update hook holds back every message that depends on the table (heldCommands.h), so
// those are applied after the load, in their order, as when the load ran inside the hook.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commandHandling.h"
#include "loading/fileWatch.h"
#include "loading/loadJob.h"
#include "replySender.h"
#include "state.h"
#include "timeColumn.h"

// How a load of a named file ended, for its continuation.
struct LoadReport {
    bool loaded = false;
    std::string failure;  // why not, when not loaded (or refused)
    std::size_t rows = 0;
    int linesSkipped = 0;
    std::string columns;  // the columns read, as the header names them; "" without one
};

constexpr const char* kCutShortRefusal =
    "its last line has no line break, as if cut short: the table before is kept until the file ends in one";

// Below this size (bytes) the file command's table is read within the frame that asked
// for it: a few milliseconds of parsing, less than the frame a worker's hand-over costs.
constexpr std::uint64_t kReadAtOnceBytes = std::uint64_t{4} << 20;

// How often the window draws while a load runs on the workers: as often as a display
// shows frames and no more, so that the parse has the processors.
constexpr double kFramesPerSecondWhileLoading = 60.0;

class BackgroundLoads : public FileCommandLoads {
public:
    // Decides whether a parsed table may replace the one in place: nothing to accept it,
    // else the reason to refuse it.
    using Acceptance = std::function<std::optional<std::string>(const FinishedLoad&)>;
    using NamedContinuation = std::function<void(const LoadReport&)>;

    ~BackgroundLoads() override;

    // The core's file command: the table by the core's rules (no time column); a file
    // that cannot be read leaves the table as it was, and afterLoad runs either way
    // (with replies when the file was read at once).
    void load(VisualizerState& state, const char* path, ReplySender& replies,
              std::function<void(ReplySender&)> afterLoad) override;
    // The same, read on the calling thread whatever its size.
    void loadNow(VisualizerState& state, const char* path, ReplySender& replies,
                 const std::function<void(ReplySender&)>& afterLoad);
    // Files smaller than this are read at once (0: none).
    void setReadAtOnceBytes(std::uint64_t bytes) { readAtOnceBytes = bytes; }
    // A named file (loading/namedPointFile.h), with times from the time column, opened
    // under confinement (player/pathConfinement.h).
    void loadNamed(const std::string& path, Acceptance accept, NamedContinuation afterLoad,
                   Confinement confinement = Confinement::none);
    // The same on the calling thread, at once (a file named on the command line).
    LoadReport loadNamedNow(VisualizerState& state, const std::string& path, const Acceptance& accept);

    bool busy() const { return job.running(); }
    double progress() const { return job.progress(); }
    void finishLoad(VisualizerState& state, ReplySender& replies);

    // The column read as seconds by named loads (from 1), and the names of the columns
    // that hold x, y, z and the time: the one home of the column choice.
    void setTimeColumn(int column) {
        columns.timeColumn = column;
        columns.timeColumnGiven = true;
    }
    int timeColumnSetting() const { return columns.timeColumn; }
    void setColumnNames(const ColumnNames& names) { columns.names = names; }
    const ColumnNames& columnNames() const { return columns.names; }
    void setTimeUnit(const std::string& unit) { columns.timeUnit = unit; }
    const std::string& timeUnit() const { return columns.timeUnit; }
    // How a named file is read now: by the named files' rules, with the column choice.
    LoadRequest namedRequest(const std::string& path, Confinement confinement) const {
        return LoadRequest{path, true, columns, confinement};
    }
    // Times of the rows in place: one a row, or empty when the table has none.
    const std::vector<double>& times() const { return tableTimes; }
    // The table's first rows dropped (a row cap) take their times along.
    void dropFirstTimes(std::size_t rows) {
        tableTimes.erase(tableTimes.begin(),
                         tableTimes.begin() + static_cast<std::ptrdiff_t>(std::min(rows, tableTimes.size())));
    }
    // Rows appended to the table in place (appendRows.h) bring their times along.
    void appendTimes(const std::vector<double>& times) {
        tableTimes.insert(tableTimes.end(), times.begin(), times.end());
    }
    // Where the table in place came from (empty path before the first load that
    // succeeded), so that a reload reads it the same way; and the first line whose time
    // cannot be played.
    const LoadRequest& loadedFrom() const { return tableSource; }
    const std::string& loadedPath() const { return tableSource.path; }
    const std::optional<TimeFault>& timeFault() const { return tableTimeFault; }
    // A load of a file already named, as it was read before (a reload). A file whose last
    // line ended in a line break and no longer does is refused with kCutShortRefusal: its
    // last line is not whole yet (a writer stopped by a full disk, or one that closes the
    // file between writes), and the table in place stays until the file ends in one.
    void reload(Acceptance accept, NamedContinuation afterLoad);

private:
    struct Pending {
        Acceptance accept;
        // Exactly one of these is set.
        std::function<void(ReplySender&)> coreAfterLoad;
        NamedContinuation namedAfterLoad;
    };

    LoadReport conclude(VisualizerState& state, FinishedLoad& finished, const Acceptance& accept);
    void putInPlace(VisualizerState& state, FinishedLoad& finished);
    void disposeOf(std::vector<PointRow> rows, std::vector<double> times);

    LoadJob job;
    Pending pending;
    std::uint64_t readAtOnceBytes = kReadAtOnceBytes;
    ColumnRequest columns;
    std::vector<double> tableTimes;
    LoadRequest tableSource;
    std::optional<TimeFault> tableTimeFault;
    bool tableEndsWithLineBreak = false;
    // Frees replaced tables, which for large files takes longer than a frame.
    std::thread disposer;
};
