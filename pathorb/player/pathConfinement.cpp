/*
 * Decides whether a path named in a command may be used, and returns a reason if not.
 * confinementViolation first judges the text of the path, then resolves it and the working
 * directory through the file system and compares the two. The text checks must come first, because
 * resolvedPath expects a relative path without "..".
 */
#include "player/pathConfinement.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "player/launchSettings.h"

namespace {

constexpr const char* kAbsolute = "absolute paths are refused while listening beyond loopback";
constexpr const char* kParent = "\"..\" is refused while listening beyond loopback";
constexpr const char* kOutside =
    "paths that lead outside the working directory are refused while listening beyond loopback";
constexpr const char* kLinkToWrite = "writing through a symbolic link is refused while listening beyond loopback";

// Compares whole parts between slashes: "a/../b" is caught, "a..b" is not. The loop also runs for
// the part after the last slash.
bool hasParentPart(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (path.compare(start, end - start, "..") == 0) return true;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return false;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// With a null buffer realpath allocates the result, which the unique_ptr frees. On failure there
// is nothing to free, so errno still holds realpath's error for resolvedPath to read.
std::optional<std::string> realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// path (relative, no "..") with its links followed: the deepest leading part that
// exists resolved, the rest appended as written. Nothing when a part that exists cannot
// be resolved (a loop of links, no permission).
std::optional<std::string> resolvedPath(const std::string& path) {
    if (path.empty() || path == ".") return realPath(".");
    if (std::optional<std::string> resolved = realPath(path)) return resolved;
    if (errno != ENOENT) return std::nullopt;
    // Peels off the last part and resolves the rest by recursion, down to ".". If only rec exists
    // in /work, "rec/new/a.csv" becomes /work/rec/new/a.csv.
    const std::size_t slash = path.rfind('/');
    const std::string head = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string tail = slash == std::string::npos ? path : path.substr(slash + 1);
    std::optional<std::string> resolvedHead = resolvedPath(head);
    if (!resolvedHead) return std::nullopt;
    if (tail.empty() || tail == ".") return resolvedHead;
    return (*resolvedHead == "/" ? "" : *resolvedHead) + "/" + tail;
}

bool liesWithin(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    // The character after the folder must be a slash, or /workshop/a would count as lying within
    // /work.
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// lstat looks at the link itself, where stat would follow it. A path that does not exist gives
// false, so a new file can be written.
bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

std::string confinementViolation(const LaunchSettings& settings, const std::string& path, PathUse use) {
    if (!settings.listensBeyondLoopback()) return "";
    if (!path.empty() && path[0] == '/') return kAbsolute;
    if (hasParentPart(path)) return kParent;
    // With a trailing slash, lstat would follow a link to a folder and miss that it is a link.
    const std::string named = withoutTrailingSlashes(path);
    if (use == PathUse::write && isSymbolicLink(named)) return kLinkToWrite;
    const std::optional<std::string> workingDirectory = realPath(".");
    const std::optional<std::string> resolved = resolvedPath(named);
    if (!workingDirectory || !resolved || !liesWithin(*resolved, *workingDirectory)) return kOutside;
    return "";
}
