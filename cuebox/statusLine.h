#pragma once

#include <string>

// "sending osc messages to" followed by the target host and command port, with no
// separator: the console's first line and the panel's first line.
std::string statusLine();
