#pragma once

// Where files named in commands may be while commands may come from other machines
// (listening beyond loopback), and for senders taken as remote wherever they are
// (LaunchSettings::remoteWherever: OSCQuery's WebSocket clients): inside the working
// directory only. Elsewhere every path is allowed.
//
// The rule, for a path a command names:
//   - an absolute path is refused, and so is any ".." among its parts, and a path longer
//     than the system's longest (PATH_MAX);
//   - the path as the file system resolves it (its symbolic links followed) must lie in
//     the working directory. Parts that do not exist yet (a recording's new folders) are
//     taken as written below the deepest part that exists;
//   - a file to write must not itself be a symbolic link, wherever it points: its parent
//     folder is what is checked, and the file is opened through it.
// The reason for a refusal names no file outside: the sender learns only that the path
// was refused.
//
// A file to read is confined by what is opened, not by a look beforehand: openToRead
// resolves the path beneath the working directory in the kernel (openat2 with
// RESOLVE_BENEATH), so a link swapped between a check and the read cannot lead out.
// The check of a path to write is apart from its use: someone at the machine could swap
// a link in between. Commands alone cannot make links, so a peer beyond loopback cannot.

#include <string>

#include "fileDescriptor.h"
#include "player/replies.h"

struct LaunchSettings;

enum class PathUse { read, write };

// Empty when path may be used so by sender under settings, else why not.
std::string confinementViolation(const LaunchSettings& settings, const ReplyTarget& sender, const std::string& path,
                                 PathUse use);

// Whether a read must stay beneath the working directory, and why: the refusal says.
enum class Confinement { none, beyondLoopback, remoteClient };
Confinement readConfinement(const LaunchSettings& settings, const ReplyTarget& sender);

struct OpenedToRead {
    Descriptor fd{-1};
    std::string refusal;  // set when confinement refused the path (fd is -1)
    int error = 0;        // errno when the open failed otherwise
};

// Opens path to read (O_RDONLY, O_NONBLOCK so that a FIFO does not wait for a writer,
// O_CLOEXEC). Confined, it refuses as confinementViolation does for a read.
OpenedToRead openToRead(const std::string& path, Confinement confinement);
