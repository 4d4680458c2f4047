#define GL_GLEXT_PROTOTYPES
#include "view/trailBuffer.h"

#include <GL/glext.h>
#include <malloc.h>

namespace {

// With lines in the frame, the software GL driver takes and gives back a few megabytes
// of the C library's heap every frame; with the library's default thresholds that
// memory goes back to the kernel each time and comes back as page faults, which cost
// the trail a good share of a frame. Kept by the heap instead, it is reused. Only a
// program that draws a trail asks this.
constexpr int kHeapTrimThreshold = 64 << 20;
constexpr int kHeapMmapThreshold = 32 << 20;

void keepDriverBuffersInTheHeap() {
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
        return true;
    }();
    (void)done;
}

}  // namespace

void TrailBuffer::upload(const std::vector<float>& vertices) {
    keepDriverBuffersInTheHeap();
    if (buffer == 0) glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TrailBuffer::drawLines(const std::vector<Strip>& strips, const std::vector<float>& pieces) const {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    for (const Strip& strip : strips) {
        if (strip.count >= 2) glDrawArrays(GL_LINE_STRIP, strip.first, strip.count);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!pieces.empty()) {
        glVertexPointer(3, GL_FLOAT, 0, pieces.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(pieces.size() / 3));
    }
}

// The outline first, without depth: the line drawn over it then meets only the scene's
// depth, and no outline covers any part of the line.
void TrailBuffer::draw(const std::vector<Strip>& strips, const std::vector<float>& pieces) const {
    if (buffer == 0) return;
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDepthMask(GL_FALSE);
    glColor4fv(kTrailOutlineColour);
    glLineWidth(kTrailLineWidth + 2 * kTrailOutlineWidth);
    drawLines(strips, pieces);
    glDepthMask(GL_TRUE);
    glColor4fv(kTrailColour);
    glLineWidth(kTrailLineWidth);
    drawLines(strips, pieces);
    glLineWidth(1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_LIGHTING);
}
