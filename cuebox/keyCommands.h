#pragma once

#include "commandSink.h"
#include "console.h"

// The window's key commands: U asks for a row and sends the Goto command, R asks for a
// whole-number rate and sends the fps command, in either case of the letter. Any other
// key does nothing. A number that cannot be read, or input that has ended, is reported
// on the console and nothing is sent.
void handleKey(int key, Console& console, CommandSink& sink);
