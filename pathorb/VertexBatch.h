#pragma once

#include <GL/gl.h>

// A client-side vertex-array batch: vertices are gathered in growable arrays and drawn
// with one glDrawArrays call. Around every draw the batch sets the normal, colour and
// texture-coordinate arrays to its own flags and afterwards puts back the states it
// found, so that it can be dropped into drawing code that relies on those states.
//
// Only positions are ever filled in by the visualizer; the flags stay false, so normal,
// colour and texture coordinate come from OpenGL's current values at draw time.
class VertexBatch {
public:
    VertexBatch();
    ~VertexBatch();
    VertexBatch(const VertexBatch&) = delete;
    VertexBatch& operator=(const VertexBatch&) = delete;

    // Room for n vertices in all four arrays, keeping what they hold.
    void reserve(int n);
    void reset();
    void begin(GLenum primitiveMode);
    void addVertex(float x, float y, float z);
    void end();

    // The axis-aligned rectangle with corners (x1, y1) and (x2, y2) in the plane z = 0,
    // as one triangle strip.
    void drawQuad(float x1, float y1, float x2, float y2);

    int getVertexCount() const { return vertexCount; }
    int getFloatCount() const { return floatCount; }
    int getCapacity() const { return capacity; }
    const float* getVertices() const { return vertices; }

private:
    void enableClientArrays();
    void restoreClientArrays();

    float* vertices = nullptr;   // 3 floats a vertex
    float* normals = nullptr;    // 3 floats a vertex
    float* colors = nullptr;     // RGBA, 4 floats a vertex
    float* texCoords = nullptr;  // 2 floats a vertex
    float currentNormal[3] = {};
    float currentColor[4] = {};
    float currentTexCoord[2] = {};
    bool normalsEnabled = false;
    bool colorsEnabled = false;
    bool texCoordsEnabled = false;
    // Whether each array was enabled before the batch set it for a draw.
    bool savedNormalArray = false;
    bool savedColorArray = false;
    bool savedTexCoordArray = false;
    // Set up and restore the client arrays around every draw; always on.
    bool safeMode = false;
    int vertexCount = 0;  // since the last begin
    int floatCount = 0;   // written to vertices since the last begin, 3 a vertex
    int capacity = 0;     // vertices the arrays have room for
    GLenum mode = GL_TRIANGLE_STRIP;
};
