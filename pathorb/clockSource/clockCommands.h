#pragma once

// The outside clock as entries in the player's tables:
//   commands  /pathorb/clock/source word [port]  follow transport (the player's own,
//                                       the default), jack, ltc or mtc (read from
//                                       pathorb's JACK input, connected to port if
//                                       given); done: the source. A source that cannot
//                                       start fails with why, changing nothing.
//             /pathorb/clock/offset tc  the timecode that is the clock's 0 (done: it)
//             /pathorb/clock/delay ms   this machine's delay (done: it)
//             /pathorb/clock/free-wheel s  how long a lost signal runs on (done: it)
//   status    while a source other than transport is chosen: "clock-source",
//             "clock-state" (locked, free-wheel, lost), "clock-timecode" (the last read,
//             "" before any), "clock-offset"
//   pushes    /pathorb/clock/state state [reason] on every change of state while
//             following (the reason when a JACK server went away)
//   options   --clock-source WORD, --jack-server NAME, --clock-port PORT,
//             --clock-offset TIMECODE, --clock-delay MS, --clock-free-wheel SECONDS

#include <string>
#include <vector>

#include "clockSource/clockFollow.h"
#include "player/commandTable.h"
#include "player/optionTable.h"
#include "player/statusReport.h"

void addClockCommands(CommandTable& table, ClockFollow& follow);
void addClockStatus(std::vector<StatusSource>& sources, ClockFollow& follow);
void addClockOptions(OptionTable& table, ClockSettings& settings);

// At start: follows the source the command line chose; false, having said why on the
// error stream, when it cannot start.
bool startLaunchClock(ClockFollow& follow);
// After the frame's messages: subscribers hear each change of the source's state.
void publishClockChanges(ClockFollow& follow, PlayerContext& context);
// The overlay's line while following ("" otherwise): source, state and timecode.
std::string clockOverlayLine(ClockFollow& follow);
