#pragma once

#include <GL/gl.h>

#include <array>

// How every track's trail goes to GL, the main path's and the named paths' alike: unlit
// line strips of vertex arrays, in one colour or in the colour map's colours at
// coordinates the vertices carry (colourMapLines.h). The vertices come from client memory
// or from a buffer object; the coordinates from client memory, one a vertex of the array.

// x, y, z a vertex: in the buffer object named (from the offset given) or, with none, in
// client memory that stays put while it is drawn.
struct TrailVertices {
    GLuint buffer = 0;
    const float* at = nullptr;
};

// One pass of lines lasts as long as one of these: it switches lighting off and vertex
// arrays on, and at its end leaves GL as the scene had it (lit, lines one pixel wide, the
// colour white; vertex arrays stay on, as the core's own drawing leaves them).
class TrailLines {
public:
    explicit TrailLines(GLfloat width);
    ~TrailLines();
    TrailLines(const TrailLines&) = delete;
    TrailLines& operator=(const TrailLines&) = delete;

    void width(GLfloat pixels) const;
    // The colour of the lines drawn next when they carry no coordinates.
    void colour(const std::array<GLfloat, 4>& rgba) const;
    // Vertices [first, first + count) of the array as a line strip (GL_LINE_STRIP) or as
    // separate lines (GL_LINES); with coordinates, in the map's colours.
    void draw(GLenum mode, const TrailVertices& vertices, int first, int count,
              const float* coordinates = nullptr) const;
};
