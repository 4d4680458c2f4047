/*
 * Decides whether a path named in a command may be used, and opens files for reading under that
 * decision. readConfinement first turns the settings and the sender into a Confinement;
 * confinementViolation and openToRead then refuse by the path's text alone before they touch the
 * file system. After that confinementViolation compares the resolved path with the resolved
 * working directory and returns only a reason, while openToRead has the kernel confine the open
 * and uses the same comparison as its fallback. The two must keep the same textual rules in the
 * same order, or a path would be refused for different reasons.
 */
#include "player/pathConfinement.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "player/launchSettings.h"

namespace {

constexpr const char* kAbsolute = "absolute paths are refused";
constexpr const char* kParent = "\"..\" is refused";
constexpr const char* kOutside = "paths that lead outside the working directory are refused";
constexpr const char* kLinkToWrite = "writing through a symbolic link is refused";
constexpr const char* kTooLong = "paths longer than 4096 bytes are refused";
static_assert(PATH_MAX == 4096, "the refusal above names the system's longest path");

// A refusal above, with why paths are confined.
std::string refusal(const char* what, Confinement confinement) {
    // The suffix knows two cases only, so Confinement::none must not get here: it would read as
    // listening beyond loopback.
    return std::string(what) +
           (confinement == Confinement::remoteClient ? " from WebSocket clients" : " while listening beyond loopback");
}

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Compares whole parts, so "a/../b" and a final ".." are found while "a..b" and "..." pass.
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

// lstat follows a link whose name ends in a slash, so "link/" has to become "link" before
// isSymbolicLink looks at it. A lone "/" is kept.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// realpath allocates the result when given no buffer, hence free as the deleter. On failure errno
// is left as realpath set it, and resolvedPath reads it.
std::optional<std::string> realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// path written with single slashes and without "." parts, so that the parts counted
// below are the parts the file system walks.
std::string normalised(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        // A leading slash would vanish here, turning "/a" into "a", so callers refuse absolute
        // paths first. "a//./b/" becomes "a/b".
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
        start = slash + 1;
    }
    return out.empty() ? "." : out;
}

// path (relative, normalised, no "..") with its links followed: the deepest leading
// part that exists resolved, the rest appended as written. Nothing when a part that
// exists cannot be resolved (a loop of links, no permission).
std::optional<std::string> resolvedPath(const std::string& path) {
    // With only "new" existing, "new/sub/file" loses "file" and then "sub" from head, tail grows
    // to "sub/file", and the result is the resolved "new" followed by "/sub/file".
    std::string head = path;
    std::string tail;
    while (true) {
        if (std::optional<std::string> resolved = realPath(head)) {
            if (tail.empty()) return resolved;
            return (*resolved == "/" ? "" : *resolved) + "/" + tail;
        }
        // Only a missing part is moved to the tail. Reaching "." ends the walk, since there is no
        // shorter head left to try.
        if (errno != ENOENT || head == ".") return std::nullopt;
        const std::size_t slash = head.rfind('/');
        const std::string part = slash == std::string::npos ? head : head.substr(slash + 1);
        tail = tail.empty() ? part : part + "/" + tail;
        head = slash == std::string::npos ? "." : head.substr(0, slash);
    }
}

// Both arguments must be resolved paths. The character after the prefix has to be a slash, or
// "/work2" would count as inside "/work"; "/" is answered first because it already ends in that
// slash.
bool liesWithin(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A name that does not exist is no link, so a new file can still be written.
bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

std::string confinementViolation(const LaunchSettings& settings, const ReplyTarget& sender, const std::string& path,
                                 PathUse use) {
    const Confinement confinement = readConfinement(settings, sender);
    if (confinement == Confinement::none) return "";
    if (!path.empty() && path[0] == '/') return refusal(kAbsolute, confinement);
    if (hasParentPart(path)) return refusal(kParent, confinement);
    if (path.size() >= PATH_MAX) return refusal(kTooLong, confinement);
    const std::string named = withoutTrailingSlashes(path);
    // Only the last part is tested here; links among the folders above it are followed by
    // resolvedPath and judged by where they lead.
    if (use == PathUse::write && isSymbolicLink(named)) return refusal(kLinkToWrite, confinement);
    const std::optional<std::string> workingDirectory = realPath(".");
    const std::optional<std::string> resolved = resolvedPath(normalised(named));
    // A path that cannot be resolved is refused like one that lies outside.
    if (!workingDirectory || !resolved || !liesWithin(*resolved, *workingDirectory)) {
        return refusal(kOutside, confinement);
    }
    return "";
}

namespace {

OpenedToRead openedOrFailed(int fd) {
    OpenedToRead opened;
    // errno is taken before anything else can change it, so a caller passes -1 straight after the
    // call that failed.
    if (fd < 0) opened.error = errno;
    opened.fd = Descriptor(fd);
    return opened;
}

OpenedToRead refused(const char* why, Confinement confinement) {
    OpenedToRead opened;
    opened.refusal = refusal(why, confinement);
    return opened;
}

// Where the kernel has no openat2 (before Linux 5.6, or a filter that forbids it): the
// look beforehand, then the open.
OpenedToRead openAfterLooking(const std::string& path, Confinement confinement) {
    const std::optional<std::string> workingDirectory = realPath(".");
    const std::optional<std::string> resolved = resolvedPath(normalised(withoutTrailingSlashes(path)));
    if (!workingDirectory || !resolved || !liesWithin(*resolved, *workingDirectory)) {
        return refused(kOutside, confinement);
    }
    return openedOrFailed(::open(path.c_str(), kReadFlags));
}

}  // namespace

Confinement readConfinement(const LaunchSettings& settings, const ReplyTarget& sender) {
    // Listening beyond loopback wins over the sender's own case, so the refusal then names the
    // listening even for a remote client.
    if (settings.listensBeyondLoopback()) return Confinement::beyondLoopback;
    return settings.takesAsRemoteWherever(sender) ? Confinement::remoteClient : Confinement::none;
}

OpenedToRead openToRead(const std::string& path, Confinement confinement) {
    if (confinement == Confinement::none) return openedOrFailed(::open(path.c_str(), kReadFlags));
    if (!path.empty() && path[0] == '/') return refused(kAbsolute, confinement);
    if (hasParentPart(path)) return refused(kParent, confinement);
    if (path.size() >= PATH_MAX) return refused(kTooLong, confinement);
    // Zeroed because openat2 rejects a call whose unused fields, such as mode without O_CREAT, are
    // not zero.
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return openedOrFailed(static_cast<int>(fd));
    // EXDEV is how openat2 reports a path that would leave the starting directory, by a link for
    // example.
    if (errno == EXDEV) return refused(kOutside, confinement);
    if (errno == ENOSYS || errno == EPERM) return openAfterLooking(path, confinement);
    // errno still holds the syscall's failure, such as ENOENT, which the caller gets as error and
    // not as a refusal.
    return openedOrFailed(-1);
}
