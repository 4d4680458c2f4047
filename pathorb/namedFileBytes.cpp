/*
 * Checks the descriptor once when constructed, then lends out a closure that reads it by position.
 * How the read ended is kept in members: the closure returns 0 for the end, an error and a cancel
 * alike, and failure() tells them apart afterwards. The closure captures this, so the object must
 * outlive it.
 */
#include "namedFileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

NamedFileBytes::NamedFileBytes(int fd, ParseProgress* progress) : fd(fd), progress(progress) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        refused = "is not a regular file";
    } else if (static_cast<std::uint64_t>(status.st_size) > kLargestNamedFile) {
        refused = namedFileTooLarge();
    } else {
        bytesWhenOpened = static_cast<std::uint64_t>(status.st_size);
        if (progress) progress->bytesTotal = bytesWhenOpened;
    }
}

ReadBytes NamedFileBytes::bytes() {
    return [this](char* into, std::size_t most) -> std::size_t {
        if (progress && progress->cancel) {
            cancelled = true;
            return 0;
        }
        // The one byte above the bound lets offset pass it, which tells a grown file from one
        // ending exactly there; after that wanted is 0.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(most, kLargestNamedFile + 1 - offset));
        ssize_t got;
        do {
            got = ::pread(fd, into, wanted, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        if (got < 0) readError = errno;
        if (got <= 0) return 0;
        offset += static_cast<std::uint64_t>(got);
        if (progress) progress->bytesDone = offset;
        return static_cast<std::size_t>(got);
    };
}

std::string NamedFileBytes::failure() const {
    if (cancelled) return "load cancelled";
    if (readError != 0) return std::string("cannot be read: ") + std::strerror(readError);
    if (offset > kLargestNamedFile) return namedFileTooLarge();
    return "";
}
