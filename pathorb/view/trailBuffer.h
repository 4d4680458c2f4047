#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

#include "view/pathScale.h"
#include "view/trailHistory.h"
#include "view/trailLines.h"

// The trail's vertices in a GL buffer object, uploaded once per load, drawn as line
// strips that read on the dark sky and on both colours of the floor however the camera
// lights it: a bright line (which stands out from the black squares and the sky) inside
// a black outline (which stands out from the lit squares).
// Drawing leaves GL as the scene had it: lighting on, depth writes on, colour white,
// line width 1, no buffer bound (the core's vertex arrays live in client memory).
//
// The buffer lives as long as the window's GL context, which takes it along at exit: the
// program has one instance for the whole run, and at static destruction there may be no
// context left to delete it in.
class TrailBuffer {
public:
    TrailBuffer() = default;
    TrailBuffer(const TrailBuffer&) = delete;
    TrailBuffer& operator=(const TrailBuffer&) = delete;

    // x, y, z a vertex; replaces what was uploaded before.
    void upload(const std::vector<float>& vertices);
    // Vertices after those uploaded, as rows are appended: the buffer doubles when full,
    // so that each vertex is copied a bounded number of times however long the stream.
    void extend(const std::vector<float>& vertices);
    // The first vertices dropped (a row cap): strips count from the first kept. They are
    // moved down once the dropped ones are half the buffer, so that each vertex moves a
    // bounded number of times however long the stream.
    void dropFirst(int vertices);

    // One line strip for each span of vertices [first, first + count), then the lines
    // of pieces (x, y, z of both ends of each piece, from client memory that must stay
    // put until the next draw).
    struct Strip {
        int first;
        int count;
    };
    // With rescale, strips and pieces are turned by it (pathScale.h) as they are drawn.
    // With colour map coordinates (one a vertex, from the buffer's first vertex on, and a
    // piece's end; colourMapLines.h), the line takes the map's colours in place of its
    // orange; the outline stays.
    void draw(const std::vector<Strip>& strips, const std::vector<float>& pieces, const Rescale* rescale = nullptr,
              const std::vector<float>* vertexCoordinates = nullptr,
              const std::vector<float>* pieceCoordinates = nullptr) const;
    // Where the kept vertices start in the buffer (those before were dropped).
    int firstKeptVertex() const { return static_cast<int>(floatsDropped / 3); }

private:
    void drawLines(const TrailLines& lines, const std::vector<Strip>& strips, const std::vector<float>& pieces,
                   const std::vector<float>* vertexCoordinates, const std::vector<float>* pieceCoordinates) const;

    GLuint buffer = 0;
    std::size_t floatsDropped = 0;  // at the buffer's start
    std::size_t floatsUsed = 0;     // dropped ones included
    std::size_t floatsHeld = 0;
};

// The line: orange, 8:1 against black. The outline: black, at least 8:1 against the lit
// squares (no darker than the light's ambient term leaves them) and the line itself.
constexpr std::array<GLfloat, 4> kTrailColour = {1.0f, 0.5f, 0.0f, 1.0f};
constexpr GLfloat kTrailLineWidth = 2.0f;
constexpr std::array<GLfloat, 4> kTrailOutlineColour = {0.0f, 0.0f, 0.0f, 1.0f};
// Pixels of outline on either side of the line.
constexpr GLfloat kTrailOutlineWidth = 1.0f;
