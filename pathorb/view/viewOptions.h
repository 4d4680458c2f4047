#pragma once

#include "player/optionTable.h"
#include "view/viewSettings.h"

// The view from the command line, as its commands set it: --trail N (0 off, -1 the
// whole path, N > 0 the last N rows), --overlay, --camera fixed|orbit|follow|fit. Mostly
// for recordings (--record), which take no keys and run too fast to be steered.
void addViewOptions(OptionTable& table, ViewSettings& settings);
