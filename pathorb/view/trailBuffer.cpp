/*
 * Keeps the trail's vertices in one growable GL buffer and draws them in two passes, a wide
 * outline and then the line. Three counts of floats steer it: upload sets them afresh, extend
 * appends behind the used part, and dropFirst advances the dropped part, closing the gap only now
 * and then. Drawing adds the dropped vertices to a strip's start, so callers count from the first
 * kept vertex.
 */
#define GL_GLEXT_PROTOTYPES
#include "view/trailBuffer.h"

#include <GL/glext.h>

#include <algorithm>

#include "view/driverHeap.h"

namespace {

// The least a buffer grows to when rows are appended: a few thousand vertices.
constexpr std::size_t kLeastGrownFloats = 3 * 4096;

}  // namespace

void TrailBuffer::upload(const std::vector<float>& vertices) {
    keepDriverBuffersInTheHeap();
    if (buffer == 0) glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    floatsUsed = floatsHeld = vertices.size();
    floatsDropped = 0;
}

// Most drops only raise floatsDropped. With 900 floats used, dropping 100 vertices makes it 300
// and moves nothing; 50 more make it 450, half of 900, so the last 450 floats go to the start and
// firstKeptVertex falls to 0. Colour coordinates count from the buffer's start, so an array made
// before such a move no longer lines up with the vertices.
void TrailBuffer::dropFirst(int vertices) {
    floatsDropped = std::min(floatsUsed, floatsDropped + 3 * static_cast<std::size_t>(vertices));
    if (buffer == 0 || floatsDropped * 2 < floatsUsed) return;
    const std::size_t kept = floatsUsed - floatsDropped;
    std::vector<float> live(kept);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (kept > 0) {
        glGetBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(floatsDropped * sizeof(float)),
                           static_cast<GLsizeiptr>(kept * sizeof(float)), live.data());
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kept * sizeof(float)), live.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    floatsUsed = kept;
    floatsDropped = 0;
}

void TrailBuffer::extend(const std::vector<float>& vertices) {
    if (vertices.empty()) return;
    keepDriverBuffersInTheHeap();
    if (buffer == 0) glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t wanted = floatsUsed + vertices.size();
    // glBufferData throws the old contents away, so they are read back first, the dropped floats
    // too, which keeps floatsDropped valid. After an upload of 3000 floats one more vertex wants
    // 3003, and the buffer grows to 12288; the growth after that is to at least 24576.
    if (wanted > floatsHeld) {
        std::vector<float> kept(floatsUsed);
        if (floatsUsed > 0)
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floatsUsed * sizeof(float)), kept.data());
        floatsHeld = std::max({wanted, 2 * floatsHeld, kLeastGrownFloats});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floatsHeld * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floatsUsed * sizeof(float)), kept.data());
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(floatsUsed * sizeof(float)),
                    static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    floatsUsed = wanted;
}

void TrailBuffer::drawLines(const TrailLines& lines, const std::vector<Strip>& strips, const std::vector<float>& pieces,
                            const std::vector<float>* vertexCoordinates,
                            const std::vector<float>* pieceCoordinates) const {
    const float* stripCoordinates = vertexCoordinates ? vertexCoordinates->data() : nullptr;
    for (const Strip& strip : strips) {
        lines.draw(GL_LINE_STRIP, {buffer, nullptr}, firstKeptVertex() + strip.first, strip.count, stripCoordinates);
    }
    // Pieces take the map's colours only when the strips do too. An empty list of pieces gives a
    // count of 0, which lines.draw passes over.
    const float* endCoordinates = vertexCoordinates && pieceCoordinates ? pieceCoordinates->data() : nullptr;
    lines.draw(GL_LINES, {0, pieces.data()}, 0, static_cast<int>(pieces.size() / 3), endCoordinates);
}

// The outline first, without depth: the line drawn over it then meets only the scene's
// depth, and no outline covers any part of the line.
void TrailBuffer::draw(const std::vector<Strip>& strips, const std::vector<float>& pieces, const Rescale* rescale,
                       const std::vector<float>* vertexCoordinates, const std::vector<float>* pieceCoordinates) const {
    if (buffer == 0) return;
    // GL applies the last of these calls to a vertex first: the offset comes off, the rest is
    // scaled, then offset and shift are added. With offset 1, factor 0.5 and shift 0.25, a
    // coordinate of 3 becomes 2.25.
    if (rescale) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(rescale->offset[0] + rescale->shift[0], rescale->offset[1] + rescale->shift[1],
                     rescale->offset[2] + rescale->shift[2]);
        glScaled(rescale->factor[0], rescale->factor[1], rescale->factor[2]);
        glTranslated(-rescale->offset[0], -rescale->offset[1], -rescale->offset[2]);
    }
    {
        const TrailLines lines(kTrailLineWidth + 2 * kTrailOutlineWidth);
        glDepthMask(GL_FALSE);
        lines.colour(kTrailOutlineColour);
        drawLines(lines, strips, pieces, nullptr, nullptr);
        glDepthMask(GL_TRUE);
        lines.width(kTrailLineWidth);
        lines.colour(kTrailColour);
        drawLines(lines, strips, pieces, vertexCoordinates, pieceCoordinates);
    }
    if (rescale) glPopMatrix();
}
