#pragma once

// The bytes of a file a user names, read for a reader that takes them a buffer at a time
// (pointFileParse.h: ReadBytes): a regular file only, of at most kLargestNamedFile bytes by
// its size when opened, read from its start whatever its offset (which stays as it was),
// and one byte past the bound at most should it grow while it is read. The read counts
// its bytes in progress and stops when progress is cancelled. The caller keeps the
// descriptor.

#include <cstdint>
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
