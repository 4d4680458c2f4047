#pragma once

#include "commandSink.h"
#include "console.h"

// The start-up dialogue: the status line, C to begin, the file name, the rate, then the
// file command goes to sink and the listening line is written.
//
// A rate that cannot be read is asked for again. Returns false, having sent nothing,
// when the input ends before the file command is complete; the caller then ends the
// program, since without a file command there is nothing for the controller to do.
bool runStartupDialogue(Console& console, CommandSink& sink);
