#pragma once

#include <vector>

#include "player/commandTable.h"
#include "player/keyTable.h"
#include "player/statusReport.h"

// An A-B range: play, loop and pingpong keep to its rows (transport.h, playSpan).
//   /pathorb/range a b   rows a to b (rounded; under the "time" clock, the rows whose
//                        times lie from a to b seconds); done "range" <first> <last>
//   /pathorb/range       clears it; done "range"
//   /pathorb/range/start, /pathorb/range/end
//                        one end at the row drawn, the other kept while it still fits
//                        (else the table's); done as /pathorb/range
// Refused, with the range unchanged: a after b, rows outside the table, nothing loaded,
// one number alone. Keys A and B send range/start and range/end; X sends /pathorb/range
// to clear it. Status pairs "range-first" and "range-last": its rows, -1 without a range.
void addRangeCommands(CommandTable& table);
void addRangeStatus(std::vector<StatusSource>& sources);
void addRangeKeys(KeyTable& table);
