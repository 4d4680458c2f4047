#pragma once

#include <string>

// Outputs appear whole or not at all. Each is written under a partial name beside its
// final one (in the same folder, so on the same file system) and renamed over the final
// name once complete; a failure removes the partial file and leaves whatever had the
// final name as it was.

// ".NAME.partial-PID-N" in path's folder, a new N each call.
std::string partialPathFor(const std::string& path);

// The folder path is in ("." for a bare name).
std::string folderOf(const std::string& path);

// The extension of path in lower case, with its dot (".mp4"), or "".
std::string lowerExtension(const std::string& path);

// Whether a file can be made in folder, tried by making one (so read-only file systems
// and missing folders count, whoever runs the program); reason set when not.
bool canCreateFileIn(const std::string& folder, std::string& reason);

// Renames partial over path; false with error set (and partial removed) when it cannot.
bool replaceWith(const std::string& partial, const std::string& path, std::string& error);
