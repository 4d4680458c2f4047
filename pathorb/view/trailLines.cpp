#define GL_GLEXT_PROTOTYPES
#include "view/trailLines.h"

#include <GL/glext.h>

#include <optional>

#include "view/colourMapLines.h"

TrailLines::TrailLines(GLfloat width) {
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glLineWidth(width);
}

TrailLines::~TrailLines() {
    glLineWidth(1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_LIGHTING);
}

void TrailLines::width(GLfloat pixels) const { glLineWidth(pixels); }

void TrailLines::colour(const std::array<GLfloat, 4>& rgba) const { glColor4fv(rgba.data()); }

// The coordinates are pointed at before the buffer is bound (else GL would take their
// address for an offset into it), and the buffer let go before drawing: the core's own
// arrays live in client memory.
void TrailLines::draw(GLenum mode, const TrailVertices& vertices, int first, int count,
                      const float* coordinates) const {
    if (count < 2) return;
    std::optional<ColourMapLines> mapped;
    if (coordinates) mapped.emplace(coordinates);
    if (vertices.buffer != 0) glBindBuffer(GL_ARRAY_BUFFER, vertices.buffer);
    glVertexPointer(3, GL_FLOAT, 0, vertices.at);
    if (vertices.buffer != 0) glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(mode, first, count);
}
