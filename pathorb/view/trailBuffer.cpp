#define GL_GLEXT_PROTOTYPES
#include "view/trailBuffer.h"

#include <GL/glext.h>

TrailBuffer::~TrailBuffer() {
    // At exit the window (and its context) may already be gone; GL then ignores the call.
    if (buffer != 0) glDeleteBuffers(1, &buffer);
}

void TrailBuffer::upload(const std::vector<float>& vertices) {
    if (buffer == 0) glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TrailBuffer::draw(const std::vector<Strip>& strips) const {
    if (buffer == 0) return;
    glDisable(GL_LIGHTING);
    glColor4fv(kTrailColour);
    glLineWidth(kTrailLineWidth);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    for (const Strip& strip : strips) {
        if (strip.count >= 2) glDrawArrays(GL_LINE_STRIP, strip.first, strip.count);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glLineWidth(1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_LIGHTING);
}
