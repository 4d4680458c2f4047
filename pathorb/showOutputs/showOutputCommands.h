#pragma once

// The show outputs as entries in the player's tables:
//   commands  /pathorb/psn 1|0              PosiStageNet on or off (done: 1|0, target)
//             /pathorb/psn/target ADDR[:PORT] where its packets go (PSN's port when none)
//             /pathorb/psn/scale F          metres a unit of the data (not 0)
//             /pathorb/psn/origin X Y Z     the data's point at PSN's origin
//             /pathorb/psn/rate HZ          data frames a second, 60 to 1000
//             /pathorb/adm-osc HOST:PORT    one more ADM-OSC destination
//             /pathorb/adm-osc/remove HOST:PORT|all
//             /pathorb/adm-osc/rate HZ      positions a second at most, above 0 to 1000
//             /pathorb/adm-osc/box X0 Y0 Z0 X1 Y1 Z1  the box mapped to -1..1
//             /pathorb/adm-osc/box/data     the data's box mapped (as at first)
//   options   --psn, --psn-target, --psn-scale, --psn-origin X,Y,Z, --psn-rate,
//             --adm-osc HOST:PORT (again for each), --adm-osc-rate, --adm-osc-box
//   status    "psn-target" and "psn-trackers" while it is on; "adm-osc-destinations"
//             ("HOST:PORT HOST:PORT") and "adm-osc-objects" while it has one (keys that
//             name no command, so that OSCQuery shows them as values of their own)
// Where packets go is the user's: a sender taken as another machine may switch PSN
// on or off and set how positions are sent, but not name a target.

#include <vector>

#include "player/commandTable.h"
#include "player/optionTable.h"
#include "player/statusReport.h"
#include "showOutputs/showOutputs.h"

void addShowOutputCommands(CommandTable& table, ShowOutputs& outputs);
void addShowOutputStatus(std::vector<StatusSource>& sources, const ShowOutputs& outputs);
void addShowOutputOptions(OptionTable& table, ShowOutputs& outputs);
