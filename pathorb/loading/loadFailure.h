#pragma once

// What a failed load tells the peer that asked for it (or follows it): the whole reason
// on loopback; to a remote sender (LaunchSettings::isRemoteSender), the reason up to the
// number of the line it names, so that no line of a file on this machine leaves it. The
// reason begins with the path the peer named; a reason that names no line (the file
// cannot be opened, holds no row) quotes nothing of the file and goes whole, but for the
// folder a missing file was looked for in, which names this machine's folders.
//
// Beside it, the reasons a user can act on that the reader alone cannot word: a file
// that is not there, a file of UTF-16 text.

#include <cstddef>
#include <string>

#include "player/launchSettings.h"
#include "player/replies.h"

// failure is a load's reason for the file at path.
std::string loadFailureFor(const LaunchSettings& settings, const ReplyTarget& peer, const std::string& path,
                           const std::string& failure);

// Why a named file could not be opened, as a user can mend it: the error, and for a
// name relative to the working directory that is not there, the folder it was looked
// for in.
std::string openFailureReason(const std::string& path, int error);

// Whether the first bytes of a file are UTF-16 text (a byte-order mark, or characters
// of which every other byte is zero): a spreadsheet's "Unicode text" export, which no
// reader of UTF-8 tables reads.
bool looksLikeUtf16(const unsigned char* bytes, std::size_t size);
// How many first bytes looksLikeUtf16 wants.
constexpr std::size_t kUtf16SampleBytes = 512;
// The reason given for a file that looksLikeUtf16.
std::string utf16Refusal();
