#pragma once

// GLUT's solid sphere wherever GLUT can draw it, and the very same triangles where it
// cannot. freeglut draws its shapes only once glutInit has connected to an X server and
// a GLUT window is current, which a context without a display never has. There the
// framework draws the sphere itself, as freeglut 3 does: the same vertices and normals
// (unit-circle tables in single precision, one ring per stack, a pole at each end), the
// same triangle strips (one per stack, through glDrawElements with 16-bit indices from
// client arrays), and the same state left behind (vertex and normal arrays disabled).

#include <vector>

// Centred on the origin of the current model-view, its poles on the z axis.
void ofSolidSphere(double radius, int slices, int stacks);

// The framework's own drawing, whether or not GLUT could draw (tests compare the two).
void ofSolidSphereWithoutGlut(double radius, int slices, int stacks);

// The same sphere as separate triangles (three indices each, each strip's triangles in
// its order), radius 1, so that many spheres go to GL in one draw: each a copy of these
// vertices moved to its centre and scaled. Built once for each detail asked.
struct ofSphereTriangles {
    std::vector<float> points;   // x, y, z a vertex, on the unit sphere
    std::vector<float> normals;  // x, y, z a vertex
    std::vector<unsigned> indices;
};
const ofSphereTriangles& ofUnitSphereTriangles(int slices, int stacks);
