#include "ofAppOffscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <atomic>
#include <cstdio>

#include "ofClock.h"
#include "ofFrameCycle.h"
#include "ofGraphics.h"
#include "ofStandardStreams.h"

namespace {

struct OffscreenState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0;
    int height = 0;
    int frameNum = 0;
    bool running = false;
    // Lock-free, so that a signal handler may set it.
    std::atomic<bool> endRequested{false};
};

OffscreenState& offscreen() {
    static OffscreenState state;
    return state;
}

bool fail(const char* what) {
    std::fprintf(stderr, "no off-screen OpenGL context: %s (EGL error 0x%x)\n", what,
                 static_cast<unsigned>(eglGetError()));
    return false;
}

// Mesa's platform for rendering with no window system at all; its software renderer
// is the one the window gets on a machine without a GPU.
EGLDisplay surfacelessDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

bool ofSetupOffscreen(int width, int height) {
    keepStandardStreamsOpen();
    OffscreenState& state = offscreen();
    state.display = surfacelessDisplay();
    if (state.display == EGL_NO_DISPLAY) return fail("no surfaceless EGL platform");
    if (!eglInitialize(state.display, nullptr, nullptr)) return fail("EGL does not initialise");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("no desktop OpenGL through EGL");

    // What the window asks of GLX: RGBA with alpha and a depth buffer.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(state.display, attributes, &config, 1, &configs) || configs < 1) {
        return fail("no RGBA configuration with depth");
    }
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    state.surface = eglCreatePbufferSurface(state.display, config, size);
    if (state.surface == EGL_NO_SURFACE) return fail("no pbuffer of that size");
    state.context = eglCreateContext(state.display, config, EGL_NO_CONTEXT, nullptr);
    if (state.context == EGL_NO_CONTEXT) return fail("no context");
    if (!eglMakeCurrent(state.display, state.surface, state.surface, state.context)) return fail("not current");

    state.width = width;
    state.height = height;
    ofSetupGraphicDefaults();
    return true;
}

void ofRunAppOffscreen(ofBaseApp* app, int frameCount, double framesPerSecond) {
    OffscreenState& state = offscreen();
    state.running = true;
    state.endRequested = false;
    state.frameNum = 0;
    app->mouseX = 0;
    app->mouseY = 0;
    ofUseSimulatedClock(framesPerSecond);

    ofResetElapsedTimeCounter();
    app->setup();
    app->update();
    for (int frame = 0; frame < frameCount; ++frame) {
        // The pbuffer is never resized, so frames since the last resize are all frames.
        ofDrawFrame(*app, state.width, state.height, state.frameNum, state.frameNum);
        // Where a window would present the frame, the frame is finished, as a buffer swap
        // finishes it: without it, the renderer's threads take up frame after frame
        // unsynchronised and spend far more time a frame.
        glFinish();
        ++state.frameNum;
        ofAdvanceSimulatedClock();
        if (state.endRequested) break;
        if (frame + 1 < frameCount) app->update();
    }
    app->exit();
    delete app;
    state.running = false;
    eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(state.display, state.context);
    eglDestroySurface(state.display, state.surface);
    eglTerminate(state.display);
}

void ofEndOffscreenRun() { offscreen().endRequested = true; }

bool ofOffscreenRunning() { return offscreen().running; }
int ofOffscreenFrameNum() { return offscreen().frameNum; }
int ofOffscreenWidth() { return offscreen().width; }
int ofOffscreenHeight() { return offscreen().height; }
