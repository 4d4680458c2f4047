// Preloaded into a GL program (LD_PRELOAD) to hold one of its frames on the screen: the
// swap that shows frame number FREEZE_FRAME (counting swaps from 0, as the framework
// counts frames) is done, the picture is made to reach the X server, FREEZE_MARKER is
// created, and the program then sleeps until it is killed, so that a screenshot shows
// exactly that frame; or, with FREEZE_RELEASE set, until that file exists, and then goes
// on (so that a test can send what the program should find waiting at that frame). The
// program itself is not changed.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

long frameToFreeze() {
    const char* text = std::getenv("FREEZE_FRAME");
    return text ? std::atol(text) : -1;
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto realSwap = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const long freezeAt = frameToFreeze();
    static long frame = 0;
    realSwap(display, drawable);
    if (frame++ != freezeAt) return;
    glFinish();
    XSync(display, False);
    if (const char* marker = std::getenv("FREEZE_MARKER")) {
        const int fd = ::open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::close(fd);
    }
    const char* release = std::getenv("FREEZE_RELEASE");
    if (!release) {
        while (true) ::pause();
    }
    while (::access(release, F_OK) != 0) ::usleep(10 * 1000);
}
