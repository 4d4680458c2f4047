/*
 * Reports changes of one file by matching inotify events of its folder against the names that
 * stand for it. watch() opens a descriptor and fills names, changed() empties the queue of events,
 * and stop() closes the descriptor, which ends every folder watch made on it.
 */
#include "loading/fileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

// Room for many events at once; each names at most NAME_MAX bytes.
constexpr std::size_t kEventBufferBytes = 64 * (sizeof(inotify_event) + NAME_MAX + 1);

}  // namespace

FileWatch::~FileWatch() { stop(); }

bool FileWatch::watchName(const std::string& path, std::string& why) {
    const std::filesystem::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    // For a folder already watched on this descriptor inotify returns the same number, so a link
    // and its target in one folder simply give two entries with equal descriptors.
    const int watchDescriptor = ::inotify_add_watch(descriptor, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    if (watchDescriptor < 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    names.push_back({watchDescriptor, file.filename().string()});
    return true;
}

bool FileWatch::watch(const std::string& path, std::string& why) {
    stop();
    descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!watchName(path, why)) {
        stop();
        return false;
    }
    // The link's target, wherever its chain of links ends (when it ends at a file).
    std::error_code unresolved;
    const std::filesystem::path target = std::filesystem::canonical(path, unresolved);
    // A link whose target does not resolve is watched under its own name only.
    if (!unresolved && std::filesystem::is_symlink(path, unresolved)) {
        std::string ignored;
        // A failure here is ignored, as the watch on the path itself already stands.
        watchName(target.string(), ignored);
    }
    watchedPath = path;
    return true;
}

void FileWatch::stop() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    watchedPath.clear();
    names.clear();
}

bool FileWatch::changed() {
    if (descriptor < 0) return false;
    alignas(inotify_event) char events[kEventBufferBytes];
    bool ours = false;
    // Reads until the queue is empty, even after a match, so that several events since the last
    // call give one true.
    for (;;) {
        const ssize_t got = ::read(descriptor, events, sizeof events);
        if (got <= 0) break;
        for (const char* cursor = events; cursor < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(cursor);
            for (const WatchedName& watched : names) {
                if (event->len != 0 && event->wd == watched.watchDescriptor && watched.name == event->name) ours = true;
            }
            cursor += sizeof(inotify_event) + event->len;
        }
    }
    return ours;
}
