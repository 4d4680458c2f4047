#pragma once

// Where files named in commands may be while commands may come from other machines
// (listening beyond loopback): inside the working directory only. Elsewhere every path
// is allowed.
//
// The rule, for a path a command names:
//   - an absolute path is refused, and so is any ".." among its parts;
//   - the path as the file system resolves it (its symbolic links followed) must lie in
//     the working directory. Parts that do not exist yet (a recording's new folders) are
//     taken as written below the deepest part that exists;
//   - a file to write must not itself be a symbolic link, wherever it points: its parent
//     folder is what is checked, and the file is opened through it.
// The reason for a refusal names no file outside: the sender learns only that the path
// was refused.
//
// The check and the use are apart: someone at the machine could swap a link in between.
// Commands alone cannot make links, so a peer beyond loopback cannot.

#include <string>

struct LaunchSettings;

enum class PathUse { read, write };

// Empty when path may be used so under settings, else why not.
std::string confinementViolation(const LaunchSettings& settings, const std::string& path, PathUse use);
