/*
 * Runs the commands that load, list, set and query named paths, and the work on those paths that
 * recurs while the player runs. A command's handler checks its arguments, changes the PathSet or
 * one NamedPath, and answers at once; a load instead starts a thread, leaves its entry in
 * set.loads and is answered by finishPathLoads when the read is done. advancePaths places every
 * path on the clock, and addPathValues and publishPathChanges report the places it stored, while
 * status and values work out the place anew. followMainRow moves the clock after the main row,
 * using the row advancePaths recorded.
 */
#include "paths/pathCommands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <string>

#include "loading/loadFailure.h"
#include "loading/loadingState.h"
#include "ofxOscEncoder.h"
#include "paths/longFormFile.h"
#include "paths/mainPathCommands.h"
#include "paths/pathAppendCommands.h"
#include "paths/pathCommandBinding.h"
#include "paths/pathFileRead.h"
#include "player/namespaceWords.h"
#include "player/pathConfinement.h"
#include "player/playerState.h"
#include "player/replies.h"
#include "player/statusReport.h"
#include "player/subscriptions.h"
#include "player/transport.h"
#include "view/viewCommands.h"

namespace {

constexpr const char* kPathListWord = "path/list";
// Each load reads on threads of its own: beyond this many at once a load is refused.
constexpr std::size_t kMostPathLoads = 64;
// Each path's row pushes, as the main path's: at most this many a second, the latest.
constexpr int64_t kMinMicrosBetweenRowPushes = 1000000 / 30;

int32_t rowsOf(const NamedPath& path) { return static_cast<int32_t>(path.table.rows.size()); }

// A load running for id (a long-form file's: "") is cancelled by this newer one.
void cancelLoadsOf(PathSet& set, const std::string& id) {
    // Only raises a flag that the reading thread can look at: the entry stays in the list, and
    // counts towards the limit, until its read has ended and finishPathLoads has answered it.
    for (PendingPathLoad& load : set.loads) {
        if (load.id == id) load.progress->cancel = true;
    }
}

// An empty id means a file of many paths: the file is then argument 0 instead of 1, and the load
// shares the id "" with the other loads of that kind.
CommandOutcome startLoad(PathSet& set, PlayerCall& call, const std::string& id, PathFileLayout layout) {
    const std::string file = stringArgument(call.message, id.empty() ? 0 : 1);
    if (file.empty()) return CommandOutcome::fail("the path is empty");
    const std::string violation = confinementViolation(call.context.settings, call.sender, file, PathUse::read);
    if (!violation.empty()) return CommandOutcome::fail(violation);
    if (!set.fileRequest) return CommandOutcome::fail("no reader of point files");
    if (set.loads.size() >= kMostPathLoads) {
        return CommandOutcome::fail("more than " + std::to_string(kMostPathLoads) + " loads running");
    }
    // Comes after every check, so a load that is refused leaves an earlier one for the same id
    // running.
    cancelLoadsOf(set, id);
    // The request and its confinement are settled here, and the thread gets a copy, so it need not
    // read the settings or the set while commands change them.
    const LoadRequest request = set.fileRequest(file, readConfinement(call.context.settings, call.sender));
    auto progress = std::make_unique<ParseProgress>();
    // The thread keeps this plain pointer. Moving the unique_ptr into the list does not move the
    // object it owns, and finishPathLoads erases an entry only after its read is ready, so the
    // pointer holds for the whole read.
    ParseProgress* const counting = progress.get();
    // The explicit launch policy matters: a deferred task would start only when its result is
    // asked for, so the poll in finishPathLoads would never find it ready.
    auto read = std::async(std::launch::async,
                           [request, layout, counting] { return readPathFile(request, layout, *counting); });
    // call.defer() yields the reply that finishLoad answers later; pending() tells the caller that
    // no answer comes now.
    set.loads.push_back({id, file, std::move(progress), std::move(read), call.defer(), &call.context.settings});
    return CommandOutcome::pending();
}

// The id is checked before the file is read, so a bad one fails at once and not after a long load.
// The main path's id does not get here, as onId sends it elsewhere.
CommandOutcome loadCommand(PathSet& set, PlayerCall& call) {
    const std::string id = stringArgument(call.message, 0);
    if (!isPathId(id)) return CommandOutcome::fail(kBadPathId);
    return startLoad(set, call, id, PathFileLayout::points);
}

CommandOutcome loadLongCommand(PathSet& set, PlayerCall& call) {
    return startLoad(set, call, std::string(), PathFileLayout::longForm);
}

CommandOutcome removeCommand(PathSet& set, PlayerCall& call) {
    const std::string id = stringArgument(call.message, 0);
    if (!set.find(id)) return CommandOutcome::fail(noPath(id));
    set.paths.erase(
        std::remove_if(set.paths.begin(), set.paths.end(), [&](const NamedPath& path) { return path.id == id; }),
        set.paths.end());
    // Clearing the name gives the camera back to the main path; otherwise it would go on naming a
    // path that is gone.
    if (set.followed == id) set.followed.clear();
    return CommandOutcome::done({id});
}

bool fitsInOneReply(const ofxOscMessage& message) { return oscMessageSize(message) <= kOscSendBufferSize; }

// The ids as /pathorb/path/ids messages, as many ids a message as a reply holds.
std::vector<ofxOscMessage> idMessages(const PathSet& set) {
    std::vector<ofxOscMessage> messages;
    std::vector<ReplyValue> ids;
    for (const NamedPath& path : set.paths) {
        // Each id is added first and the whole message measured. One id too many is taken out
        // again, the message is closed without it, and that id opens the next: if three ids fit,
        // seven make messages of 3, 3 and 1.
        ids.emplace_back(path.id);
        if (fitsInOneReply(makeReply(kPathIdsAddress, ids))) continue;
        ids.pop_back();
        messages.push_back(makeReply(kPathIdsAddress, ids));
        ids = {path.id};
    }
    if (!ids.empty()) messages.push_back(makeReply(kPathIdsAddress, ids));
    return messages;
}

CommandOutcome listCommand(PathSet& set, PlayerCall&) {
    // The command's word leads the list so that the size measured includes it; it is left out of
    // the values handed to done.
    std::vector<ReplyValue> ids{std::string(kPathListWord)};
    for (const NamedPath& path : set.paths) ids.emplace_back(path.id);
    if (fitsInOneReply(makeReply(kDoneAddress, ids))) return CommandOutcome::done({ids.begin() + 1, ids.end()});
    // More ids than a reply holds: they come before the done, which counts them.
    return CommandOutcome::done({static_cast<int32_t>(set.paths.size())}, idMessages(set));
}

CommandOutcome offsetCommand(NamedPath& path, PlayerCall& call) {
    const std::string unit = call.message.getNumArgs() > 2 ? stringArgument(call.message, 2) : "seconds";
    if (unit != "seconds" && unit != "rows")
        return CommandOutcome::fail("the offset's unit is \"seconds\" or \"rows\"");
    // The number is stored in offsetSeconds whatever its unit, and offsetInRows tells how to read
    // it: 30 with "rows" is stored as 30 and true. Negative offsets are accepted.
    path.timing.offsetSeconds = numberArgument(call.message, 1);
    path.timing.offsetInRows = unit == "rows";
    return CommandOutcome::done({path.id, static_cast<float>(path.timing.offsetSeconds), unit});
}

// Everything a path's commands set, to read back: its timing and its look.
CommandOutcome settingsCommand(NamedPath& path, PlayerCall&) {
    const PathTiming& timing = path.timing;
    // The order is part of the answer, and settingsOfMainPath gives the same one: a value added
    // here belongs there too.
    return CommandOutcome::done({path.id, static_cast<float>(timing.offsetSeconds),
                                 std::string(timing.offsetInRows ? "rows" : "seconds"),
                                 static_cast<float>(timing.speed), std::string(loopModeName(timing.loop)),
                                 static_cast<int32_t>(path.visible ? 1 : 0), path.colour[0], path.colour[1],
                                 path.colour[2], static_cast<int32_t>(path.trailRows)});
}

CommandOutcome speedCommand(NamedPath& path, PlayerCall& call) {
    const double speed = numberArgument(call.message, 1);
    // The negated form refuses NaN along with 0 and negative speeds.
    if (!(speed > 0)) return CommandOutcome::fail("the speed must be above 0");
    path.timing.speed = speed;
    return CommandOutcome::done({path.id, static_cast<float>(speed)});
}

CommandOutcome loopCommand(NamedPath& path, PlayerCall& call) {
    // Left without a value until the word is parsed, so it must not be read when parseLoopMode
    // returns false.
    LoopMode mode;
    if (!parseLoopMode(stringArgument(call.message, 1), mode)) {
        return CommandOutcome::fail("expects \"loop\", \"once\" or \"pingpong\"");
    }
    path.timing.loop = mode;
    return CommandOutcome::done({path.id, std::string(loopModeName(mode))});
}

CommandOutcome visibleCommand(NamedPath& path, PlayerCall& call) {
    const double shown = numberArgument(call.message, 1);
    if (shown != 0 && shown != 1) return CommandOutcome::fail("expects 1 (show) or 0 (hide)");
    path.visible = shown == 1;
    return CommandOutcome::done({path.id, static_cast<int32_t>(path.visible ? 1 : 0)});
}

CommandOutcome colourCommand(NamedPath& path, PlayerCall& call) {
    // Collected apart from the path, so a bad channel changes nothing: 0.2, 0.4, 1.5 is refused
    // and the old colour stays whole.
    std::array<float, 3> colour{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const double value = numberArgument(call.message, static_cast<int>(channel) + 1);
        if (!(value >= 0 && value <= 1)) return CommandOutcome::fail("each of red, green and blue lies in 0..1");
        colour[channel] = static_cast<float>(value);
    }
    path.colour = colour;
    return CommandOutcome::done({path.id, colour[0], colour[1], colour[2]});
}

CommandOutcome trailCommand(NamedPath& path, PlayerCall& call) {
    const double rows = numberArgument(call.message, 1);
    // NaN is unequal to its own truncation, so the first test refuses it as well as fractions such
    // as 1.5; -1 and 0 pass.
    if (rows != std::trunc(rows) || rows < -1 || rows > INT32_MAX) {
        return CommandOutcome::fail("expects 0 (off), -1 (whole path) or a whole number of rows above 0");
    }
    path.trailRows = static_cast<int>(rows);
    return CommandOutcome::done({path.id, static_cast<int32_t>(path.trailRows)});
}

// The names colour by value takes for a path: the built-in ones, then its value columns.
std::string colourChoices(const NamedPath& path) {
    std::string choices = colourSourceChoices();
    for (const PathTable::ValueColumn& column : path.table.columns) choices += ", or \"" + column.name + "\"";
    return choices;
}

CommandOutcome colourByCommand(NamedPath& path, PlayerCall& call) {
    const ofxOscMessage& message = call.message;
    const std::string name = stringArgument(message, 1);
    const auto source = colourSourceNamed(name);
    // A built-in source wins over a value column of the same name, which is looked for only when
    // the name is no source.
    const bool byColumn = !source && hasValueColumn(path.table, name);
    if (!source && !byColumn) return CommandOutcome::fail("expects " + colourChoices(path));
    const ColourRangeArguments fixed = colourRangeArguments(message, 2);
    if (!fixed.refusal.empty()) return CommandOutcome::fail(fixed.refusal);
    // A table either has a time for each row or counts as having none, so the sizes are compared.
    if (source == ColourSource::time && path.table.times.size() != path.table.rows.size()) {
        return CommandOutcome::fail("the path has no times");
    }
    // Source and column are set together so that one of them at most is in force: a column turns
    // the source off, and a source clears the column's name.
    path.colouring.setting = ColourBy{source.value_or(ColourSource::off), fixed.range};
    path.colouring.column = byColumn ? name : std::string();
    // Asking for the range builds the cached values now, so the answer can carry it; 0 and 0 stand
    // for colouring turned off or a path without rows.
    const auto shown = pathColourRange(path.colouring, path.table, call.context.visualizer.playbackFps)
                           .value_or(std::pair<double, double>(0.0, 0.0));
    return CommandOutcome::done({path.id, name, static_cast<float>(shown.first), static_cast<float>(shown.second)});
}

CommandOutcome followCommand(PathSet& set, PlayerCall& call) {
    // Handled here because the command is bound by on and not onId: runOnMainPath has no entry for
    // follow and would fail it.
    if (namesMainPath(call)) {
        set.followed.clear();
        return CommandOutcome::done({std::string()});
    }
    const std::string id = stringArgument(call.message, 0);
    if (!id.empty() && !set.find(id)) return CommandOutcome::fail(noPath(id));
    set.followed = id;
    return CommandOutcome::done({id});
}

// Where path is on the clock now (a command in the same bundle as a move of the clock
// sees the move).
PathPlace placeNow(const NamedPath& path, const PlayerContext& context) {
    // A live path ignores the clock, its offset and its speed: its row is counted back from its
    // newest. Where liveRow finds no row, row 0 is given.
    if (path.live.on) {
        const auto row = liveRow(path.table.rows.size(), path.table.times, path.live.unit, path.live.latency);
        return {static_cast<std::size_t>(row.value_or(0)), PathPhase::playing};
    }
    static const std::vector<double> none;
    // Times are handed over only while the player runs on the time clock; with an empty list the
    // path is placed by its rows at the playback rate.
    const std::vector<double>& times = context.player.clock == ClockMode::time ? path.table.times : none;
    return placeOnClock(path.timing, context.player.playClock, path.table.rows.size(), context.visualizer.playbackFps,
                        times);
}

CommandOutcome statusCommand(NamedPath& path, PlayerCall& call) {
    // Appends may have left rows over the cap, so they go first; otherwise the row and the count
    // in the answer could change at the next trim.
    dropRowsBeyondPathCap(path);
    const PathPlace place = placeNow(path, call.context);
    return CommandOutcome::done(
        {path.id, static_cast<int32_t>(place.row), rowsOf(path), std::string(pathPhaseName(place.phase))});
}

// The values of one row as the file gave them: its coordinates (or that it is a gap), its
// time and each value column's, as key-value pairs after the id and the row.
std::vector<ReplyValue> rowValues(const std::string& id, std::size_t row, const std::vector<PointRow>& rows,
                                  const std::vector<double>& times,
                                  const std::vector<PathTable::ValueColumn>& columns) {
    // The row must lie below rows.size(): namedRow makes sure of that for both callers.
    std::vector<ReplyValue> values{id, std::string("row"), static_cast<int32_t>(row)};
    const PointRow& point = rows[row];
    if (isGapRow(point)) {
        values.insert(values.end(), {std::string("gap"), int32_t{1}});
    } else {
        // The coordinates are elements 1 to 3 of a row, not 0 to 2.
        values.insert(values.end(), {std::string("x"), static_cast<float>(point[1]), std::string("y"),
                                     static_cast<float>(point[2]), std::string("z"), static_cast<float>(point[3])});
    }
    // A path without times has an empty list, so the pair is left out instead of reading past its
    // end; value columns are tested the same way.
    if (times.size() == rows.size()) values.insert(values.end(), {std::string("time"), static_cast<float>(times[row])});
    for (const PathTable::ValueColumn& column : columns) {
        if (column.values.size() == rows.size()) values.insert(values.end(), {column.name, column.values[row]});
    }
    return values;
}

// The row a values command names: its second argument, else the row shown.
std::optional<std::size_t> namedRow(PlayerCall& call, std::size_t shown, std::size_t rows) {
    // An empty table has no row to show, since 0 is not below 0, so it yields nothing.
    if (call.message.getNumArgs() < 2) return shown < rows ? std::optional<std::size_t>(shown) : std::nullopt;
    const double row = numberArgument(call.message, 1);
    // Of a table of 10 rows, 0 to 9 pass; 10, -1, 2.5 and NaN yield nothing. The comparison is
    // made on doubles, so a huge number is refused before it is cast.
    if (!(row >= 0) || row >= static_cast<double>(rows) || row != std::floor(row)) return std::nullopt;
    return static_cast<std::size_t>(row);
}

// Treats the main path itself, as its rows and times lie outside the set; the command is therefore
// bound by on. Both branches end in rowValues, so the two answers have one form.
CommandOutcome valuesCommand(PathSet& set, PlayerCall& call) {
    const std::string id = stringArgument(call.message, 0);
    if (id == kMainPathId) {
        const VisualizerState& main = call.context.visualizer;
        const auto row =
            namedRow(call, static_cast<std::size_t>(std::max(rowAsDrawn(main), 0)), main.pointTable.size());
        if (!row)
            return CommandOutcome::fail("no such row of the main path's " + std::to_string(main.pointTable.size()));
        static const std::vector<double> none;
        // mainTimes is an optional hook: without it the main path counts as having no times. It
        // has no value columns here.
        return CommandOutcome::done(rowValues(id, *row, main.pointTable, set.mainTimes ? set.mainTimes() : none, {}));
    }
    NamedPath* path = set.find(id);
    if (!path) return CommandOutcome::fail(noPath(id));
    dropRowsBeyondPathCap(*path);
    const PathTable& table = path->table;
    // The place is worked out after the trim, so its row refers to the rows that are left.
    const auto row = namedRow(call, placeNow(*path, call.context).row, table.rows.size());
    if (!row) return CommandOutcome::fail("no such row of the path's " + std::to_string(table.rows.size()));
    return CommandOutcome::done(rowValues(id, *row, table.rows, table.times, table.columns));
}

CommandOutcome clockCommand(PathSet&, PlayerCall& call) {
    PlayerContext& context = call.context;
    context.player.playClock.setSeconds(numberArgument(call.message, 0), context.visualizer.playbackFps);
    // Answers with the time read back from the clock, not with the argument.
    return CommandOutcome::done({static_cast<float>(context.player.playClock.seconds(context.visualizer.playbackFps))});
}

void finishLoad(PathSet& set, PendingPathLoad& load) {
    // The caller has seen the future ready, so get() does not wait. It takes the result out, so it
    // may be called only once for a load.
    PathTablesRead read = load.read.get();
    if (!read.failure.empty()) {
        load.reply.fail(loadFailureFor(*load.settings, load.reply.target(), load.file, read.failure));
        return;
    }
    if (!load.id.empty()) {
        // A load under one id needs exactly one table, as there would be no telling which of
        // several should take the id.
        if (read.tables.size() != 1) {
            load.reply.fail("the file holds no one path");
            return;
        }
        const NamedPath& path = set.install(load.id, std::move(read.tables.front().second));
        load.reply.done({path.id, rowsOf(path)});
        return;
    }
    // All ids are looked at before the first is installed, so a refused file leaves none of its
    // paths behind.
    for (const auto& entry : read.tables) {
        if (entry.first == kMainPathId) {
            load.reply.fail(load.file + ": the id \"" + std::string(kMainPathId) + "\" is the main path's");
            return;
        }
    }
    int32_t rows = 0;
    // The tables are moved into the set one by one, and their rows summed for the reply: paths of
    // 100 and 50 rows answer 2 and 150.
    for (auto& [id, table] : read.tables) rows += rowsOf(set.install(id, std::move(table)));
    load.reply.done({static_cast<int32_t>(read.tables.size()), rows});
}

}  // namespace

// The binding decides who deals with the main path's id: onId and onPath send it to runOnMainPath,
// while follow and values, bound by on, test for it themselves. Every handler refers to set, which
// must outlive the table.
void addPathCommands(CommandTable& table, PathSet& set) {
    table.add({kPathLoadCommand, "ss", "load a point file as the named path id (replacing one of that id)",
               onId(set, loadCommand), DuringLoads::waitWhenNamingMainPath});
    table.add({"/pathorb/path/load-long", "s",
               "load a file of many paths: a long-form table (a header naming id, x, y, z [and t]), one named path "
               "an id; GPX, a path a track or route; a C3D or TRC capture, a path a marker",
               on(set, loadLongCommand), DuringLoads::answerAtOnce});
    table.add(
        {"/pathorb/path/remove", "s", "remove the named path id", onId(set, removeCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/list", "",
               "the named paths' ids, in the order loaded (more than a reply holds: as /pathorb/path/ids messages, "
               "then their count)",
               on(set, listCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/offset", "sn[s]",
               "path id starts this many seconds (or \"rows\" of the clock) into the paths' clock",
               onPath(set, offsetCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/settings", "s",
               "path id's offset, its unit, speed, loop mode, visibility, colour and trail, as set",
               onPath(set, settingsCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/speed", "sn", "path id plays this many times as fast (above 0)",
               onPath(set, speedCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/loop", "ss", "path id's loop mode: \"loop\", \"once\" or \"pingpong\"",
               onPath(set, loopCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/visible", "sb", "show (1) or hide (0) path id", onPath(set, visibleCommand),
               DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/colour", "snnn", "path id's colour: red, green, blue in 0..1", onPath(set, colourCommand),
               DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/trail", "sn", "path id's trail: 0 off, -1 the whole path, n the last n rows",
               onPath(set, trailCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/colour-by", "ss[nn]",
               "colour path id's trail and sphere by a value of each row (viridis), as /pathorb/view/colour-by",
               onPath(set, colourByCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/follow", "s", "the follow camera tracks path id (\"\": the main path)",
               on(set, followCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/status", "s", "path id's row, rows and state (waiting, playing or ended)",
               onPath(set, statusCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/values", "s[n]",
               "the values of path id's row shown (or of row n) as its file gave them: x, y, z (or gap), time and "
               "each value column, as key-value pairs",
               on(set, valuesCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/path/clock", "n", "the named paths' clock to this many seconds", on(set, clockCommand),
               DuringLoads::answerAtOnce});
}

void addPathStatus(std::vector<StatusSource>& sources, const PathSet& set) {
    // The source keeps a reference to the set and reads it at each report, so the set must outlive
    // the list of sources.
    sources.push_back([&set](const PlayerContext& context, StatusPairs& pairs) {
        pairs.emplace_back("paths", static_cast<int32_t>(set.paths.size()));
        pairs.emplace_back("path-clock",
                           static_cast<float>(context.player.playClock.seconds(context.visualizer.playbackFps)));
        pairs.emplace_back("path-follow", set.followed);
    });
}

// An id that reads the same in a URL and an OSC address (no pattern characters, no
// slash, not "." or "..", which a URL's path takes as steps): only such paths have
// values of their own over OSCQuery.
bool addressableId(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
}

void addPathValues(std::vector<StatusSource>& sources, const PathSet& set) {
    sources.push_back([&set](const PlayerContext&, StatusPairs& pairs) {
        for (const NamedPath& path : set.paths) {
            if (!addressableId(path.id)) continue;
            const std::string at = "path/" + path.id + "/";
            // Row and state are those advancePaths stored last, while the row count is taken from
            // the table now.
            pairs.emplace_back(at + "row", static_cast<int32_t>(path.place.row));
            pairs.emplace_back(at + "rows", rowsOf(path));
            pairs.emplace_back(at + "state", std::string(pathPhaseName(path.place.phase)));
        }
    });
}

void publishPathChanges(PathSet& set, PlayerContext& context) {
    // Without subscribers nothing is recorded either, so each path's last pushed row and phase
    // stay as they were.
    if (context.player.subscribers.all().empty()) return;
    const auto push = [&](const char* address, std::vector<ReplyValue> values) {
        pushToSubscribers(context.replies, context.player.subscribers, makeReply(address, std::move(values)));
    };
    for (NamedPath& path : set.paths) {
        NamedPath::Pushed& pushed = path.pushed;
        if (!pushed.known) {
            // Subscribers hear of changes from here on, the first of them at once.
            pushed = {true, path.place.row, context.nowMicros - kMinMicrosBetweenRowPushes, path.place.phase};
            continue;
        }
        // A change that comes too early is not lost: pushed.row keeps the old value, so a later
        // call still sees a difference and sends the row of that moment. With 33333 microseconds
        // between pushes, a row pushed at 0 holds back one at 16000, and the one at 34000 is sent.
        if (path.place.row != pushed.row && context.nowMicros - pushed.rowMicros >= kMinMicrosBetweenRowPushes) {
            push(kPathRowPushAddress, {path.id, static_cast<int32_t>(path.place.row)});
            pushed.row = path.place.row;
            pushed.rowMicros = context.nowMicros;
        }
        // Changes of state are few and matter singly, so no interval applies to them.
        if (path.place.phase != pushed.phase) {
            push(kPathStatePushAddress, {path.id, std::string(pathPhaseName(path.place.phase))});
            pushed.phase = path.place.phase;
        }
    }
}

void finishPathLoads(PathSet& set, PlayerContext& context) {
    for (auto load = set.loads.begin(); load != set.loads.end();) {
        // A wait of zero seconds only asks whether the read has ended, so a long load does not
        // hold up the frame.
        if (load->read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++load;
            continue;
        }
        finishLoad(set, *load);
        // erase returns the entry after the one removed, which is why the loop's header does not
        // advance.
        load = set.loads.erase(load);
    }
    // One timer serves all loads: when it is due, each running load's share is pushed, and between
    // two rounds none is.
    if (set.loads.empty() || context.nowMicros - set.lastProgressPushMicros < kMicrosBetweenProgressPushes) return;
    set.lastProgressPushMicros = context.nowMicros;
    for (const PendingPathLoad& load : set.loads) {
        pushToSubscribers(
            context.replies, context.player.subscribers,
            makeReply(kPathProgressPushAddress, {load.file, static_cast<float>(load.progress->fraction())}));
    }
}

void followMainRow(PathSet& set, PlayerContext& context) {
    const VisualizerState& main = context.visualizer;
    // The recorded row is the one seen last by this function or by advancePaths, so a difference
    // means that the main row has moved since. Called just after advancePaths, it would find none
    // and leave the clock alone.
    if (main.currentRow == set.mainRowOnClock) return;
    static const std::vector<double> none;
    const bool timeClock = context.player.clock == ClockMode::time;
    setClockToMainRow(context.player.playClock, main, timeClock, set.mainTimes ? set.mainTimes() : none);
    set.mainRowOnClock = main.currentRow;
}

bool everyPathEnded(const PathSet& set) {
    // The test for an empty set is needed because all_of is true of an empty range, and a set
    // without paths has not ended.
    return !set.paths.empty() && std::all_of(set.paths.begin(), set.paths.end(), [](const NamedPath& path) {
        return path.place.phase == PathPhase::ended;
    });
}

void advancePaths(PathSet& set, PlayerContext& context) {
    // Recorded first, so that followMainRow reacts only to a move made after this point.
    set.mainRowOnClock = context.visualizer.currentRow;
    // Trimmed before the paths are placed, so that each stored row refers to the table as it
    // stands after the cap.
    dropRowsBeyondPathCaps(set);
    for (NamedPath& path : set.paths) path.place = placeNow(path, context);
    const bool playing = context.visualizer.animationStarted && !context.player.paused;
    // The paths end the playback only when the main table has no rows and the player is running;
    // with main rows, or while paused, nothing is ended here.
    if (tableRows(context.visualizer) == 0 && playing && everyPathEnded(set)) endWithoutRows(context.player);
}
