// Preloaded into the visualizer (LD_PRELOAD) to see, from outside, where a command's
// round trip spends its time. It appends one line "SECONDS EVENT" (CLOCK_MONOTONIC, the
// clock the latency client stamps its sends with) to the file BENCH_TRACE_FILE for:
//
//   recv   the listener thread took a datagram off the command socket
//   load   the point file is opened: the file command's handling has begun
//   send   a datagram goes out: the Done reply
//   swap   a frame is presented; the next update hook follows at once
//
// Each line is one write(2) to a descriptor opened for appending, so that the lines of
// the two threads never mix and nothing is lost when the program is stopped by a signal.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kPointFileName = "3dpoints.csv";

int traceDescriptor() {
    static const int descriptor = [] {
        const char* path = std::getenv("BENCH_TRACE_FILE");
        return path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return descriptor;
}

void trace(const char* event) {
    const int descriptor = traceDescriptor();
    if (descriptor < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%ld.%09ld %s\n", static_cast<long>(now.tv_sec),
                                     static_cast<long>(now.tv_nsec), event);
    [[maybe_unused]] const ssize_t written = ::write(descriptor, line, static_cast<std::size_t>(length));
}

bool endsWith(const char* text, const char* suffix) {
    const std::size_t textLength = std::strlen(text);
    const std::size_t suffixLength = std::strlen(suffix);
    return textLength >= suffixLength && std::strcmp(text + textLength - suffixLength, suffix) == 0;
}

// The Done reply goes out on a UDP socket; the X connection's traffic does not count.
bool isDatagramSocket(int socket) {
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t recvfrom(int socket, void* buffer, size_t length, int flags, sockaddr* from, socklen_t* fromLength) {
    using RecvFrom = ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*);
    static const auto real = next<RecvFrom>("recvfrom");
    const ssize_t received = real(socket, buffer, length, flags, from, fromLength);
    if (received >= 0) trace("recv");
    return received;
}

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    using Open = std::FILE* (*)(const char*, const char*);
    static const auto real = next<Open>("fopen");
    if (path && endsWith(path, kPointFileName)) trace("load");
    return real(path, mode);
}

extern "C" ssize_t send(int socket, const void* buffer, size_t length, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const auto real = next<Send>("send");
    if (isDatagramSocket(socket)) trace("send");
    return real(socket, buffer, length, flags);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using SwapBuffers = void (*)(Display*, GLXDrawable);
    static const auto real = next<SwapBuffers>("glXSwapBuffers");
    real(display, drawable);
    trace("swap");
}
