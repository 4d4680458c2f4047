#pragma once

// A copy of a fuzz input whose last byte touches a page that cannot be read.
//
// oscpack is a system library built without sanitizers, so an over-read inside it is
// invisible to AddressSanitizer; with the guard page right behind the data, any read
// past the end faults at once, wherever it happens.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t capacity)
        : pageSize(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))),
          dataPages((capacity + pageSize - 1) / pageSize * pageSize) {
        void* mapped =
            ::mmap(nullptr, dataPages + pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::abort();
        region = static_cast<char*>(mapped);
        if (::mprotect(region + dataPages, pageSize, PROT_NONE) != 0) std::abort();
    }
    ~GuardedBytes() { ::munmap(region, dataPages + pageSize); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // Copies size bytes (at most the capacity) so that they end at the guard page and
    // returns where they start.
    const char* place(const unsigned char* data, std::size_t size) {
        if (size > dataPages) std::abort();
        char* start = region + dataPages - size;
        if (size != 0) std::memcpy(start, data, size);
        return start;
    }

private:
    std::size_t pageSize;
    std::size_t dataPages;
    char* region = nullptr;
};
