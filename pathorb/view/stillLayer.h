#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

struct WindowRect {
    int x = 0;
    int y = 0;  // from the window's bottom, as GL counts
    int width = 0;
    int height = 0;
};
bool operator==(const WindowRect& a, const WindowRect& b);
inline bool operator!=(const WindowRect& a, const WindowRect& b) { return !(a == b); }

// The rectangle that a box (lowest and highest corners in the scene) lies in as the camera
// GL holds now shows it, with a few pixels round it for wide lines, within the window;
// the whole window when the eye is within the box's depth.
WindowRect windowRectOfBox(const std::array<float, 3>& lowest, const std::array<float, 3>& highest, int width,
                           int height);

// The frame's first part kept as a picture: while what that part is drawn from stays the
// same, the next frames put back its colour and depth in one copy from an off-screen
// framebuffer instead of drawing it again, and draw only what moves over it. Long trails
// cost a software renderer tens of milliseconds a frame; the copy costs about one.
// What the frame draws anyway (its background and floor) is drawn as always, and only
// the rectangle of the window that the rest of the part lies in is kept and put back.
//
// What the part is drawn from is told as numbers (the camera, the window, the GL state
// it starts from, what each trail is a build of): numbers that differ whenever the
// picture would. The layer keeps a picture only once two frames in a row were drawn from
// the same numbers, so that a camera that moves every frame costs no copies. Where GL
// has no framebuffer objects, or a copy fails, or PATHORB_NO_STILL_LAYER is set (to
// anything but 0), it keeps nothing and every frame draws.
//
// The framebuffer lives as long as the window's GL context, which takes it along at exit
// (as the trail's buffer does).
class StillLayer {
public:
    StillLayer() = default;
    StillLayer(const StillLayer&) = delete;
    StillLayer& operator=(const StillLayer&) = delete;

    // Puts back the picture kept from these numbers, colour and depth, in rect of a window
    // of width x height; false, putting back nothing, when it holds none of them.
    bool putBack(const std::vector<double>& drawnFrom, const WindowRect& rect, int width, int height);
    // After the part was drawn from these numbers: keeps its picture in rect when the
    // frame before was drawn from them too.
    void keep(const std::vector<double>& drawnFrom, const WindowRect& rect, int width, int height);
    // Keeps nothing (the part was drawn differently, or not at all).
    void forget();

private:
    bool makeFramebuffer(int width, int height);
    void copy(GLuint from, GLuint to, const WindowRect& rect) const;

    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    bool unavailable = false;
    bool holding = false;
    std::vector<double> held;
    WindowRect heldRect;
    std::vector<double> drawnBefore;
};

// Numbers of GL's own for what a frame's first part is drawn from: the state the frame
// before leaves behind, which the background and floor are drawn in (lighting on or off,
// the current colour, the front material's shininess), read before the background; and
// the camera (the projection and model-view matrices), read once it is set up.
void noteStateBefore(std::vector<double>& drawnFrom);
void noteCamera(std::vector<double>& drawnFrom);
