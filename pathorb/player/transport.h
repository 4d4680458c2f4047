#pragma once

#include <cstdint>

#include "player/playerState.h"
#include "state.h"

// Transport: what play, pause, step, seek and the playback step do to the core's state
// (currentRow, playbackFps, animationStarted) and the player's.
//
// Rows are indices 0 .. rows - 1 with rows = rowCount - 1, the rows of the last load (0
// when nothing is loaded). A row the core left outside them (a Goto beyond the table)
// is first folded in as the core folds it.
//
// States, as status and pushes name them: "waiting" until the scene is started (by
// Start, play, pause, toggle, stop, step or --play), then "playing", "paused", or
// "ended" ("once" reached its end and holds there until play, stop, step, a seek, a
// Goto or another loop mode; all but play leave it paused).
//
// A row a command names (a seek, a step, a stop, a Goto, live follow) is the row the
// next frame draws: that frame moves nothing, and the row's interval counts from it.
//
// playerPlaybackStep runs once per animated frame in place of the core's step. With
// player state at its defaults it is the core's step itself; otherwise it moves by the
// clock (frames: at most one row a frame when the interval has elapsed; exact: elapsed
// time x rate rows, several a frame when needed, without drift), in the direction, and
// at an end wraps ("loop"), holds and ends ("once") or turns round ("pingpong"). It
// returns true when the caller must restart the elapsed-time clock.

int tableRows(const VisualizerState& visualizer);
const char* playbackStateName(const VisualizerState& visualizer, const PlayerState& player);

// While an outside clock that can be driven is followed (JACK's transport), play and
// pause start and stop it instead, and the player follows it from its next reading.
void play(VisualizerState& visualizer, PlayerState& player);
void pause(VisualizerState& visualizer, PlayerState& player);
void togglePause(VisualizerState& visualizer, PlayerState& player);
void stop(VisualizerState& visualizer, PlayerState& player);
// Pauses and moves rows (negative: back); past an end wraps in "loop" mode and stops at
// that end otherwise. Needs rows.
void step(VisualizerState& visualizer, PlayerState& player, int64_t rows);
// After "once" ended: pauses where the row is, so that play goes on from there. A seek,
// the core's Goto and a loop mode other than "once" do this; otherwise nothing.
void leaveEnd(PlayerState& player);
void setLoopMode(PlayerState& player, LoopMode mode);
void setDirection(PlayerState& player, Direction direction);
// The rows play moves within: the range when one is set and the table holds it, else
// every row. Needs rows.
RowRange playSpan(const VisualizerState& visualizer, const PlayerState& player);
// Limits play, loop and pingpong to range (inside the table, first <= last); a row
// outside it goes to its first row. Nothing clears it.
void setRange(VisualizerState& visualizer, PlayerState& player, std::optional<RowRange> range);
// Goes to row, clamped to the first and last; after an end, paused there. Needs rows.
void seek(VisualizerState& visualizer, PlayerState& player, int64_t row);
// The row at fraction (0..1) of the path.
int64_t rowAtFraction(const VisualizerState& visualizer, double fraction);

bool playerPlaybackStep(VisualizerState& visualizer, PlayerState& player, int elapsedMillis, int64_t nowMicros);
// An outside clock's reading (outsideClockHooks.h), which the playback step applies in
// place of moving by its own clock: the one clock goes to its seconds, the main row to
// the row the position rule (pathTiming.h) finds on it, with the loop mode and the
// range as ever, and the player plays while it rolls and pauses where it stops.
void followOutsideClock(VisualizerState& visualizer, PlayerState& player, const OutsideClockReading& reading,
                        int64_t nowMicros);

// The transport is the one writer of the playhead beside the core's own Goto and step:
// a finished load, a reload and the time clock ask it to move.
//
// After a reload of the same file: the row kept, folded into the new table's rows.
void keepRowInTable(VisualizerState& visualizer);
// After a new table is put in place by a named load: "once" no longer holds at its end.
void leaveEndForNewTable(PlayerState& player);
// With no main path, every named path reached its end under "once": the transport holds
// in "ended" as the main path's would, and play starts the clock over.
void endWithoutRows(PlayerState& player);
// The time clock counts from the next frame afresh (after a pause or a change of clock).
void holdPlayerTimeClock(PlayerState& player);
// Live follow (rows appended while playing): shows row, clamped into the table, paused,
// so that only the stream moves the playhead. Needs rows.
void followLive(VisualizerState& visualizer, PlayerState& player, int64_t row);
// The table's first `rows` rows were dropped (a row cap): the playhead and the range stay
// on the rows they were on, a row dropped giving way to the first row kept; a range
// wholly dropped goes.
void dropFirstRows(VisualizerState& visualizer, PlayerState& player, int rows);
