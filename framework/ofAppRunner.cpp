#include "ofAppRunner.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofAppOffscreen.h"
#include "ofClock.h"
#include "ofConstants.h"
#include "ofFrameCycle.h"
#include "ofGraphics.h"
#include "ofStandardStreams.h"

namespace {

struct RunnerState {
    ofBaseApp* app = nullptr;
    int requestedWidth = 0;
    int requestedHeight = 0;
    int frameNum = 0;
    int framesSinceResize = 0;
    bool firstDisplay = true;
    // GLUT tells modifiers only inside its input callbacks, so they are noted there.
    bool shiftHeld = false;
    // Shortest time between the starts of two frames (zero: unpaced), and when the last
    // one started.
    std::chrono::steady_clock::duration framePeriod{};
    std::chrono::steady_clock::time_point lastFrameStart{};
};

RunnerState& runner() {
    static RunnerState state;
    return state;
}

// Runs at process exit (Escape, window close, or std::exit from a hook): the exit hook,
// then the application object goes, stopping whatever threads it owns.
void exitApp() {
    ofBaseApp* app = runner().app;
    runner().app = nullptr;
    if (!app) return;
    app->exit();
    delete app;
}

void display() {
    RunnerState& state = runner();
    state.lastFrameStart = std::chrono::steady_clock::now();
    if (state.firstDisplay) {
        state.firstDisplay = false;
        glutReshapeWindow(state.requestedWidth, state.requestedHeight);
    }
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    ofDrawFrame(*state.app, width, height, state.frameNum, state.framesSinceResize);
    glutSwapBuffers();

    ++state.frameNum;
    ++state.framesSinceResize;
}

// Sleeping here, not spinning, leaves the processors to the application's other threads.
void waitForPacedFrame() {
    const RunnerState& state = runner();
    if (state.framePeriod == std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_until(state.lastFrameStart + state.framePeriod);
}

void idle() {
    waitForPacedFrame();
    runner().app->update();
    glutPostRedisplay();
}

void reshape(int width, int height) {
    glViewport(0, 0, width, height > 0 ? height : 1);
    RunnerState& state = runner();
    state.framesSinceResize = 0;
    state.app->windowResized(width, height);
}

// Runs a key hook with the modifiers of its event noted, for ofGetKeyPressedShift.
template <typename Hook>
void withModifiers(Hook&& hook) {
    RunnerState& state = runner();
    state.shiftHeld = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
    hook();
    state.shiftHeld = false;
}

void keyboard(unsigned char key, int x, int y) {
    ofBaseApp* app = runner().app;
    app->mouseX = x;
    app->mouseY = y;
    withModifiers([&] { app->keyPressed(key); });
    if (key == OF_KEY_ESC) std::exit(0);
}

void keyboardUp(unsigned char key, int, int) {
    withModifiers([&] { runner().app->keyReleased(key); });
}

void special(int key, int, int) {
    withModifiers([&] { runner().app->keyPressed(key | OF_KEY_MODIFIER); });
}

void specialUp(int key, int, int) {
    withModifiers([&] { runner().app->keyReleased(key | OF_KEY_MODIFIER); });
}

void mouseButton(int button, int buttonState, int x, int y) {
    ofBaseApp* app = runner().app;
    app->mouseX = x;
    app->mouseY = y;
    if (buttonState == GLUT_DOWN) {
        app->mousePressed(x, y, button);
    } else {
        app->mouseReleased(x, y, button);
        app->mouseReleased();
    }
}

void mouseDragged(int x, int y) {
    ofBaseApp* app = runner().app;
    app->mouseX = x;
    app->mouseY = y;
    app->mouseDragged(x, y, 0);
}

void mouseMoved(int x, int y) {
    ofBaseApp* app = runner().app;
    app->mouseX = x;
    app->mouseY = y;
    app->mouseMoved(x, y);
}

}  // namespace

namespace {
ofAppGlutWindow* currentWindow = nullptr;
}

void ofAppGlutWindow::setupOpenGL(int width, int height, int /*windowMode*/) {
    keepStandardStreamsOpen();
    int argc = 1;
    char programName[] = "app";
    char* argv[] = {programName, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("");
    // A closed window ends the process like Escape does, through the exit callback.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    RunnerState& state = runner();
    state.requestedWidth = width;
    state.requestedHeight = height;
    ofSetupGraphicDefaults();
}

// freeglut only queues a move until its loop turns, and an application's set-up (a
// console dialogue, say) may run long before that; so the window is also moved on the
// X server at once. The window's context is current, so its drawable is the window.
void ofAppGlutWindow::setWindowPosition(int x, int y) {
    glutPositionWindow(x, y);
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (!display || !window) return;
    XMoveWindow(display, window, x, y);
    XFlush(display);
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* app) {
    RunnerState& state = runner();
    state.app = app;
    app->mouseX = 0;
    app->mouseY = 0;
    std::atexit(exitApp);

    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouseButton);
    glutMotionFunc(mouseDragged);
    glutPassiveMotionFunc(mouseMoved);

    ofResetElapsedTimeCounter();
    app->setup();
    app->update();
    glutMainLoop();
    std::exit(0);
}

void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int windowMode) {
    currentWindow = window;
    window->setupOpenGL(width, height, windowMode);
}

void ofSetWindowPosition(int x, int y) {
    if (currentWindow) currentWindow->setWindowPosition(x, y);
}

void ofRunApp(ofBaseApp* app) { currentWindow->runAppViaInfiniteLoop(app); }

void ofSetFramePacing(double framesPerSecond) {
    runner().framePeriod = framesPerSecond > 0 ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                     std::chrono::duration<double>(1.0 / framesPerSecond))
                                               : std::chrono::steady_clock::duration::zero();
}

int ofGetFrameNum() { return ofOffscreenRunning() ? ofOffscreenFrameNum() : runner().frameNum; }

int ofGetWidth() { return ofOffscreenRunning() ? ofOffscreenWidth() : glutGet(GLUT_WINDOW_WIDTH); }

int ofGetHeight() { return ofOffscreenRunning() ? ofOffscreenHeight() : glutGet(GLUT_WINDOW_HEIGHT); }

bool ofGetKeyPressedShift() { return runner().shiftHeld; }
