#pragma once

// The bytes of a file a user names, read for a reader that takes them a buffer at a time
// (pointFileParse.h: ReadBytes): a regular file only, of at most kLargestNamedFile bytes by
// its size when opened, read from its start whatever its offset (which stays as it was),
// and one byte past the bound at most should it grow while it is read. The read counts
// its bytes in progress and stops when progress is cancelled. The caller keeps the
// descriptor.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "pointFileParse.h"

class NamedFileBytes {
public:
    NamedFileBytes(int fd, ParseProgress* progress);

    // Why the file cannot be read at all ("is not a regular file", the size bound), or "".
    const std::string& refusal() const { return refused; }
    // Its size in bytes when opened.
    std::uint64_t size() const { return bytesWhenOpened; }
    // The reader's source of bytes; it gives 0 at the end, on an error and once cancelled.
    ReadBytes bytes();
    // After the reader is through: why what it read is not the file ("load cancelled", a
    // read error, the size bound), or "".
    std::string failure() const;

private:
    int fd;
    ParseProgress* progress;
    std::string refused;
    std::uint64_t bytesWhenOpened = 0;
    std::uint64_t offset = 0;
    int readError = 0;
    bool cancelled = false;
};

// The bytes of text in memory, taken as a reader takes a file's: text must outlive it.
inline ReadBytes bytesOfText(const std::string& text) {
    return [&text, at = std::size_t{0}](char* into, std::size_t most) mutable {
        const std::size_t taken = std::min(most, text.size() - at);
        std::memcpy(into, text.data() + at, taken);
        at += taken;
        return taken;
    };
}

// A reader over the bytes of the file open as fd, named `name` in refusals: the file's
// refusal, or what the read gives unless what it read is not the file (cancelled, a read
// error, grown past the bound).
template <typename Read>
auto readNamedFile(int fd, const std::string& name, ParseProgress* progress, Read&& read)
    -> decltype(read(ReadBytes{})) {
    NamedFileBytes file(fd, progress);
    if (!file.refusal().empty()) return {name + ": " + file.refusal(), {}};
    auto result = read(file.bytes());
    if (!file.failure().empty()) return {name + ": " + file.failure(), {}};
    return result;
}
