#pragma once

// What a failed load tells the peer that asked for it (or follows it): the whole reason
// on loopback; to a remote sender (LaunchSettings::isRemoteSender), the reason up to the number of the line it names,
// so that no line of a file on this machine leaves it. The reason begins with the path the peer named; a reason that
// names no line (the file cannot be opened, holds no row) quotes nothing of the file and goes whole.

#include <string>

#include "player/launchSettings.h"
#include "player/replies.h"

// failure is a load's reason for the file at path.
std::string loadFailureFor(const LaunchSettings& settings, const ReplyTarget& peer, const std::string& path,
                           const std::string& failure);
