#pragma once

#include <memory>
#include <string>
#include <variant>

#include "clockSource/clockSettings.h"
#include "clockSource/clockSource.h"

// Starts the source of kind (not the transport) as the settings name it: the source,
// or why it could not start.
std::variant<std::unique_ptr<ClockSource>, std::string> startSource(ClockSourceKind kind,
                                                                    const ClockSettings& settings);
