/*
 * Builds an output under a unique hidden name and swaps it in with one rename, which on POSIX
 * replaces an existing file in a single step.
 */
#include "recording/wholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string partialPathFor(const std::string& path) {
    // Atomic, so calls from several threads get different numbers.
    static std::atomic<unsigned> made{0};
    const fs::path whole(path);
    const std::string name =
        "." + whole.filename().string() + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
    return (whole.parent_path() / name).string();
}

std::string folderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // Taken as unsigned char because tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool canCreateFileIn(const std::string& folder, std::string& reason) {
    // "/probe" only supplies a file name: for folder "out" the file tried is
    // "out/.probe.partial-PID-N".
    const std::string probe = partialPathFor(folder + "/probe");
    // O_EXCL refuses an existing name, so the unlink below removes only a file made here.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool replaceWith(const std::string& partial, const std::string& path, std::string& error) {
    if (std::rename(partial.c_str(), path.c_str()) == 0) return true;
    // Built before unlink, which may change errno.
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(partial.c_str());
    return false;
}
