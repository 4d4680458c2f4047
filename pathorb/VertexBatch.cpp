#include "VertexBatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Vertices the batch has room for from the start: far more than the one quad it draws,
// so that drawing never allocates.
constexpr int kInitialCapacity = 5000;
// A full batch grows by a tenth.
constexpr double kGrowthFactor = 1.1;

constexpr int kFloatsPerVertex = 3;
constexpr int kFloatsPerNormal = 3;
constexpr int kFloatsPerColor = 4;
constexpr int kFloatsPerTexCoord = 2;

// The batch's arrays are a few hundred kilobytes; running out of memory for them leaves
// nothing sensible to draw with, so the program stops with a line that says why.
void reallocFloats(float*& array, int count) {
    void* grown = std::realloc(array, sizeof(float) * static_cast<std::size_t>(count));
    if (!grown) {
        std::fprintf(stderr, "VertexBatch: out of memory for %d floats\n", count);
        std::abort();
    }
    array = static_cast<float*>(grown);
}

// Records whether the client array was enabled, then enables or disables it. Returns
// enabled, so that the caller sets the array's pointer only when it takes part.
bool setClientArray(GLenum array, bool enabled, bool& savedState) {
    savedState = glIsEnabled(array) == GL_TRUE;
    if (enabled) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
    return enabled;
}

void restoreClientArray(GLenum array, bool enabled, bool savedState) {
    if (enabled == savedState) return;
    if (savedState) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

}  // namespace

VertexBatch::VertexBatch() {
    safeMode = true;
    reserve(kInitialCapacity);
}

VertexBatch::~VertexBatch() {
    std::free(vertices);
    std::free(normals);
    std::free(colors);
    std::free(texCoords);
}

void VertexBatch::reserve(int n) {
    capacity = n;
    reallocFloats(vertices, n * kFloatsPerVertex);
    reallocFloats(normals, n * kFloatsPerNormal);
    reallocFloats(colors, n * kFloatsPerColor);
    reallocFloats(texCoords, n * kFloatsPerTexCoord);
}

void VertexBatch::reset() {
    normalsEnabled = false;
    colorsEnabled = false;
    texCoordsEnabled = false;
    vertexCount = 0;
    floatCount = 0;
}

void VertexBatch::begin(GLenum primitiveMode) {
    mode = primitiveMode;
    reset();
}

void VertexBatch::addVertex(float x, float y, float z) {
    if (vertexCount >= capacity) {
        // At least one more slot, whatever the rounding of a small capacity gives.
        reserve(std::max(static_cast<int>(capacity * kGrowthFactor), capacity + 1));
    }
    std::memcpy(normals + vertexCount * kFloatsPerNormal, currentNormal, sizeof currentNormal);
    std::memcpy(colors + vertexCount * kFloatsPerColor, currentColor, sizeof currentColor);
    std::memcpy(texCoords + vertexCount * kFloatsPerTexCoord, currentTexCoord, sizeof currentTexCoord);
    vertices[floatCount] = x;
    vertices[floatCount + 1] = y;
    vertices[floatCount + 2] = z;
    floatCount += kFloatsPerVertex;
    ++vertexCount;
}

void VertexBatch::end() {
    if (safeMode) enableClientArrays();
    glDrawArrays(mode, 0, vertexCount);
    if (safeMode) restoreClientArrays();
}

void VertexBatch::drawQuad(float x1, float y1, float x2, float y2) {
    begin(GL_TRIANGLE_STRIP);
    addVertex(x1, y1, 0.0f);
    addVertex(x2, y1, 0.0f);
    addVertex(x1, y2, 0.0f);
    addVertex(x2, y2, 0.0f);
    end();
}

void VertexBatch::enableClientArrays() {
    if (setClientArray(GL_COLOR_ARRAY, colorsEnabled, savedColorArray)) {
        glColorPointer(kFloatsPerColor, GL_FLOAT, 0, colors);
    }
    if (setClientArray(GL_NORMAL_ARRAY, normalsEnabled, savedNormalArray)) {
        glNormalPointer(GL_FLOAT, 0, normals);
    }
    if (setClientArray(GL_TEXTURE_COORD_ARRAY, texCoordsEnabled, savedTexCoordArray)) {
        glTexCoordPointer(kFloatsPerTexCoord, GL_FLOAT, 0, texCoords);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(kFloatsPerVertex, GL_FLOAT, 0, vertices);
}

void VertexBatch::restoreClientArrays() {
    // The vertex array stays enabled: the framework's own drawing relies on it.
    restoreClientArray(GL_NORMAL_ARRAY, normalsEnabled, savedNormalArray);
    restoreClientArray(GL_COLOR_ARRAY, colorsEnabled, savedColorArray);
    restoreClientArray(GL_TEXTURE_COORD_ARRAY, texCoordsEnabled, savedTexCoordArray);
}
