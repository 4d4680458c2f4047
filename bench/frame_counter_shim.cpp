// Preloaded into a GL program (LD_PRELOAD) to measure it from outside: every call of
// glXSwapBuffers is one presented frame. The program itself is not changed.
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
//   BENCH_FRAME_TIMES_FILE  where to append the monotonic time (seconds) of every frame,
//                       one a line, written out at once (the program may be stopped any time)
//
// The frame number counted here is the number of swaps before the current one, which is
// what the visualizer's framework calls the frame number while that frame is drawn.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kDefaultWarmupSeconds = 2.0;
constexpr double kDefaultWindowSeconds = 5.0;
constexpr double kNanosPerSecond = 1e9;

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

// One line per presented frame, flushed at once, for gaps between frames.
void appendFrameTime(const char* path) {
    static std::FILE* out = std::fopen(path, "a");
    if (!out) return;
    std::fprintf(out, "%.6f\n", monotonicSeconds());
    std::fflush(out);
}

void writeRendererName(const std::string& path) {
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
        const GLubyte* name = glGetString(GL_RENDERER);
        std::fprintf(out, "%s\n", name ? reinterpret_cast<const char*>(name) : "unknown");
        std::fclose(out);
    }
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto realSwap = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const Settings settings = readSettings();
    static FrameCounter counter(settings);
    static long frame = 0;

    static const char* const frameTimesFile = std::getenv("BENCH_FRAME_TIMES_FILE");

    if (frame == 0 && !settings.rendererFile.empty()) writeRendererName(settings.rendererFile);
    counter.onFrame(frame);
    if (frameTimesFile) appendFrameTime(frameTimesFile);
    if (frame == settings.dumpFrame && !settings.dumpFile.empty()) dumpBackBuffer(display, drawable, settings.dumpFile);
    ++frame;
    realSwap(display, drawable);
}
