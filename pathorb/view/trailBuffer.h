#pragma once

#include <GL/gl.h>

#include <vector>

#include "view/trailHistory.h"

// The trail's vertices in a GL buffer object, uploaded once per load, drawn as line
// strips of a colour that reads on the dark sky and on both colours of the floor.
// Drawing leaves GL as the scene had it: lighting on, colour white, line width 1, no
// buffer bound (the core's vertex arrays live in client memory).
class TrailBuffer {
public:
    TrailBuffer() = default;
    TrailBuffer(const TrailBuffer&) = delete;
    TrailBuffer& operator=(const TrailBuffer&) = delete;
    ~TrailBuffer();

    // x, y, z a vertex; replaces what was uploaded before.
    void upload(const std::vector<float>& vertices);

    // One line strip for each span of vertices [first, first + count).
    struct Strip {
        int first;
        int count;
    };
    void draw(const std::vector<Strip>& strips) const;

private:
    GLuint buffer = 0;
};

// The trail's colour: orange, bright on black and on the lit floor alike.
constexpr GLfloat kTrailColour[] = {1.0f, 0.5f, 0.0f, 1.0f};
constexpr GLfloat kTrailLineWidth = 2.0f;
