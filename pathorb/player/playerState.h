#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "player/outsideClockHooks.h"
#include "player/playClock.h"
#include "player/subscriptions.h"
#include "player/timeClockHooks.h"

// The player's transport state, kept beside the core's VisualizerState. Its default
// value means "behave as the core": not paused, loop at the end, frames clock, forward;
// with it the playback step is the core's step through the same code. Main thread only.

enum class LoopMode { loop, once, pingpong };
enum class ClockMode { frames, exact, time };
enum class Direction { forward, backward };

// Rows the playback step moved over the last second, for the "achieved" rate.
class AchievedRateMeter {
public:
    void note(int64_t nowMicros, int rows);
    double rowsPerSecond(int64_t nowMicros);

private:
    void forgetBefore(int64_t micros);
    std::deque<std::pair<int64_t, int>> moves;  // (time, rows), oldest first
    int64_t total = 0;
};

// Where exact timing counts from: rows are due at (now - since) x rate.
struct ExactClockAnchor {
    bool set = false;
    int64_t sinceMicros = 0;
    double rate = 0.0;
    int64_t rowsDue = 0;  // rows already moved since the anchor
};

// The rows play is limited to (an A-B range), first to last inclusive.
struct RowRange {
    int64_t first = 0;
    int64_t last = 0;
    bool operator==(const RowRange& other) const { return first == other.first && last == other.last; }
};

struct PlayerState {
    bool paused = false;
    bool ended = false;  // "once" reached its end; play starts over
    LoopMode loop = LoopMode::loop;
    ClockMode clock = ClockMode::frames;
    Direction direction = Direction::forward;
    // On the way back of a "pingpong": the direction is turned, the clock's is not.
    bool onReturnLeg = false;
    // Set by /pathorb/range or the A and B keys; a table too short for it drops it.
    std::optional<RowRange> range;
    std::string file;  // the last file loaded, as named
    ExactClockAnchor exactAnchor;
    // The clock every track plays on (playClock.h), moved by the playback step alone.
    PlayClock playClock;
    // When the playback step last read the time while playing by the "time" clock.
    std::optional<int64_t> clockReadMicros;
    double timeSpeed = 1.0;  // of the "time" clock: 1 real time, 2 twice as fast
    // A command put the playhead on a row (a seek, a step, a Goto): the next frame draws
    // that row, and the row's interval counts from that frame. rowsNamed counts such
    // commands, so that live follow sees another one came, even to the row it showed.
    bool rowNamed = false;
    std::uint64_t rowsNamed = 0;
    void nameRow() {
        rowNamed = true;
        ++rowsNamed;
    }
    AchievedRateMeter achieved;
    // Set by the step when "once" reaches its end, cleared once subscribers are told.
    bool endedToAnnounce = false;
    Subscribers subscribers;
    PushMemory pushes;
    // The "time" clock, which the table's loader keeps the times for; set by the wiring.
    TimeClockHooks timeClock;
    // An outside clock the playback step follows, when one is chosen; set by the wiring.
    OutsideClockHooks outsideClock;
    bool followsOutsideClock() const { return outsideClock.following && outsideClock.following(); }

    // True while the playback step must be exactly the core's.
    bool behavesAsCore() const {
        return !paused && !ended && loop == LoopMode::loop && clock == ClockMode::frames &&
               direction == Direction::forward && !range;
    }
};

// The words of the modes, as commands take them and status gives them.
const char* loopModeName(LoopMode mode);
const char* clockModeName(ClockMode mode);
const char* directionName(Direction direction);
bool parseLoopMode(const std::string& word, LoopMode& mode);
bool parseClockMode(const std::string& word, ClockMode& mode);
bool parseDirection(const std::string& word, Direction& direction);
