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

bool FileWatch::watch(const std::string& path, std::string& why) {
    stop();
    const std::filesystem::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        why = folder + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    descriptor = fd;
    watchedPath = path;
    fileName = file.filename().string();
    return true;
}

void FileWatch::stop() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    watchedPath.clear();
    fileName.clear();
}

bool FileWatch::changed() {
    if (descriptor < 0) return false;
    alignas(inotify_event) char events[kEventBufferBytes];
    bool ours = false;
    for (;;) {
        const ssize_t got = ::read(descriptor, events, sizeof events);
        if (got <= 0) break;
        for (const char* cursor = events; cursor < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(cursor);
            if (event->len != 0 && fileName == event->name) ours = true;
            cursor += sizeof(inotify_event) + event->len;
        }
    }
    return ours;
}
