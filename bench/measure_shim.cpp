// Preloaded into a GL program (LD_PRELOAD) to measure it from outside; the program itself
// is not changed. Every call of glXSwapBuffers is one presented frame. Each measurement
// is taken only when its variable is set:
//
//   BENCH_FPS_FILE      where to append one line "frames seconds cpu_seconds" per
//                       measuring window; cpu_seconds is the CPU time of the whole
//                       process (all its threads, the renderer's among them), which
//                       the machine's other work disturbs far less than wall time
//   BENCH_FPS_WARMUP    seconds from the first frame before the first window (default 2)
//   BENCH_FPS_WINDOW    length of a window in seconds (default 5)
//   BENCH_DUMP_FRAME    0-based number of the frame whose picture is saved
//   BENCH_DUMP_FILE     where that picture goes: a PAM image (RGB_ALPHA, rows top-down),
//                       which ImageMagick reads; it appears under that name complete
//   BENCH_RENDERER_FILE where the GL renderer's name goes, at the first frame
//   BENCH_TRACE_FILE    where to append one line "SECONDS EVENT" (CLOCK_MONOTONIC, the
//                       clock the latency client stamps its sends with) for each step of
//                       a command's round trip through the visualizer:
//                         recv  the listener thread took a datagram off the command socket
//                         load  the point file is opened: the file command's handling began
//                         send  a datagram goes out: the Done reply
//                         swap  a frame is presented; the next update hook follows at once
//                       Each line is one write(2) to a descriptor opened for appending, so
//                       that the lines of the two threads never mix and nothing is lost
//                       when the program is stopped by a signal.
//
// The frame number counted here is the number of swaps before the current one, which is
// what the visualizer's framework calls the frame number while that frame is drawn.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kDefaultWarmupSeconds = 2.0;
constexpr double kDefaultWindowSeconds = 5.0;
constexpr double kNanosPerSecond = 1e9;
constexpr const char* kPointFileName = "3dpoints.csv";

using SwapBuffers = void (*)(Display*, GLXDrawable);

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / kNanosPerSecond;
}

double processCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / kNanosPerSecond;
}

double secondsFromEnvironment(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text ? std::atof(text) : fallback;
}

struct Settings {
    std::string rateFile;
    double warmupSeconds;
    double windowSeconds;
    long dumpFrame;
    std::string dumpFile;
    std::string rendererFile;
};

Settings readSettings() {
    const char* rateFile = std::getenv("BENCH_FPS_FILE");
    const char* dumpFrame = std::getenv("BENCH_DUMP_FRAME");
    const char* dumpFile = std::getenv("BENCH_DUMP_FILE");
    const char* rendererFile = std::getenv("BENCH_RENDERER_FILE");
    return Settings{rateFile ? rateFile : "",
                    secondsFromEnvironment("BENCH_FPS_WARMUP", kDefaultWarmupSeconds),
                    secondsFromEnvironment("BENCH_FPS_WINDOW", kDefaultWindowSeconds),
                    dumpFrame ? std::atol(dumpFrame) : -1,
                    dumpFile ? dumpFile : "",
                    rendererFile ? rendererFile : ""};
}

// Counts frames and closes a window whenever its time is up. Only the thread that
// swaps touches it.
class FrameCounter {
public:
    explicit FrameCounter(const Settings& settings) : settings(settings) {}

    // Called just before frame number `frame` is presented.
    void onFrame(long frame) {
        const double now = monotonicSeconds();
        if (frame == 0) firstFrameTime = now;
        if (settings.rateFile.empty()) return;
        if (windowStart < 0.0) {
            if (now - firstFrameTime < settings.warmupSeconds) return;
            startWindow(frame, now);
            return;
        }
        if (now - windowStart >= settings.windowSeconds) {
            const double cpu = processCpuSeconds();
            appendWindow(frame - windowStartFrame, now - windowStart, cpu - windowStartCpu);
            startWindow(frame, now);
        }
    }

private:
    void startWindow(long frame, double now) {
        windowStart = now;
        windowStartFrame = frame;
        windowStartCpu = processCpuSeconds();
    }

    void appendWindow(long frames, double seconds, double cpuSeconds) const {
        if (std::FILE* out = std::fopen(settings.rateFile.c_str(), "a")) {
            std::fprintf(out, "%ld %.6f %.6f\n", frames, seconds, cpuSeconds);
            std::fclose(out);
        }
    }

    const Settings& settings;
    double firstFrameTime = 0.0;
    double windowStart = -1.0;
    long windowStartFrame = 0;
    double windowStartCpu = 0.0;
};

// Reads the back buffer, which holds the frame about to be shown, and writes it to
// path. GL's rows run bottom-up; the file's run top-down like the screen's.
void dumpBackBuffer(Display* display, GLXDrawable drawable, const std::string& path) {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth)) return;

    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glPopClientAttrib();

    // Written aside and renamed, so that a reader never sees half a picture.
    const std::string partPath = path + ".part";
    std::FILE* out = std::fopen(partPath.c_str(), "wb");
    if (!out) return;
    std::fprintf(out, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (unsigned row = height; row-- > 0;) std::fwrite(&rgba[row * rowBytes], 1, rowBytes, out);
    std::fclose(out);
    std::rename(partPath.c_str(), path.c_str());
}

void writeRendererName(const std::string& path) {
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        const GLubyte* name = glGetString(GL_RENDERER);
        std::fprintf(out, "%s\n", name ? reinterpret_cast<const char*>(name) : "unknown");
        std::fclose(out);
    }
}

int traceDescriptor() {
    static const int descriptor = [] {
        const char* path = std::getenv("BENCH_TRACE_FILE");
        return path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return descriptor;
}

bool tracing() { return traceDescriptor() >= 0; }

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

// The receiver reads with recvmsg (for the kernel's drop count); a read of a socket's
// error queue is no datagram received.
extern "C" ssize_t recvmsg(int socket, msghdr* message, int flags) {
    using RecvMsg = ssize_t (*)(int, msghdr*, int);
    static const auto real = next<RecvMsg>("recvmsg");
    const ssize_t received = real(socket, message, flags);
    if (received >= 0 && (flags & MSG_ERRQUEUE) == 0) trace("recv");
    return received;
}

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    using Open = std::FILE* (*)(const char*, const char*);
    static const auto real = next<Open>("fopen");
    if (tracing() && path && endsWith(path, kPointFileName)) trace("load");
    return real(path, mode);
}

extern "C" ssize_t send(int socket, const void* buffer, size_t length, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const auto real = next<Send>("send");
    if (tracing() && isDatagramSocket(socket)) trace("send");
    return real(socket, buffer, length, flags);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto realSwap = next<SwapBuffers>("glXSwapBuffers");
    static const Settings settings = readSettings();
    static FrameCounter counter(settings);
    static long frame = 0;

    if (frame == 0 && !settings.rendererFile.empty()) writeRendererName(settings.rendererFile);
    counter.onFrame(frame);
    if (frame == settings.dumpFrame && !settings.dumpFile.empty()) dumpBackBuffer(display, drawable, settings.dumpFile);
    ++frame;
    realSwap(display, drawable);
    trace("swap");
}
