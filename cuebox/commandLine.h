#pragma once

#include <optional>
#include <ostream>

#include "link.h"

// The controller's command line:
//
//   cuebox [--host H] [--port N] [--reply-port N] [--help] [--version]
//
// Each option takes its value as the next argument or after "=" (--port=12345). Without
// options the link is the fixed one. Returns the exit status when the program must end
// at once: 0 after --help (on out) or --version, 2 after a usage line on err for an
// unknown option, a missing value or a port outside 1-65535. Otherwise sets link and
// returns nothing.
std::optional<int> parseCommandLine(int argc, const char* const* argv, ControllerLink& link, std::ostream& out,
                                    std::ostream& err);
