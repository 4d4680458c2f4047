#pragma once

#include <GL/gl.h>

#include <vector>

// The frame's first part kept as a picture: while what that part is drawn from stays the
// same, the next frames put back its colour and depth in one copy from an off-screen
// framebuffer instead of drawing it, and draw only what moves over it. The part is the
// background, the floor and what the program draws over them that stays (long trails,
// which cost a software renderer tens of milliseconds a frame); putting it back, at the
// frame's start before anything else is drawn, costs less than drawing the background.
//
// What the part is drawn from is told as numbers (the GL state the frame starts from,
// the camera and the floor, what each trail is a build of): numbers that differ whenever
// the picture would. The layer keeps a picture only once two frames in a row were drawn
// from the same numbers, so that a camera that moves every frame costs no copies. Where
// GL has no framebuffer objects, or a copy fails, or PATHORB_NO_STILL_LAYER is set (to
// anything but 0), it keeps nothing and every frame draws.
//
// The framebuffer lives as long as the window's GL context, which takes it along at exit
// (as the trail's buffer does).
class StillLayer {
public:
    StillLayer() = default;
    StillLayer(const StillLayer&) = delete;
    StillLayer& operator=(const StillLayer&) = delete;

    // Whether it holds the picture drawn from these numbers in a window of this size.
    bool holds(const std::vector<double>& drawnFrom, int width, int height) const;
    // Puts back the picture it holds over the whole window, colour and depth.
    void putBack();
    // After the part was drawn from these numbers: keeps its picture when the frame
    // before was drawn from them too.
    void keep(const std::vector<double>& drawnFrom, int width, int height);
    // Keeps nothing (the frame has no such part).
    void forget();

private:
    bool makeFramebuffer(int width, int height);
    void copy(GLuint from, GLuint to) const;

    GLuint framebuffer = 0;
    GLuint colour = 0;  // a texture
    GLuint depth = 0;   // a renderbuffer
    GLbitfield depthCopied = GL_DEPTH_BUFFER_BIT;
    int width = 0;
    int height = 0;
    bool unavailable = false;
    bool holding = false;
    std::vector<double> held;
    std::vector<double> drawnBefore;
};

// Numbers of GL's own for what the part is drawn from: the state the frame before leaves
// behind, which the background and floor are drawn in (lighting on or off, the current
// colour, the front material's shininess), read before the background.
void noteStateBefore(std::vector<double>& drawnFrom);
