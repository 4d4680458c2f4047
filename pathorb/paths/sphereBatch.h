#pragma once

// Many lit spheres, each with its shadow sphere under it, in a few draws a frame however
// many there are: the spheres (the scene's sphere material) and then the shadow spheres
// (the shadow sphere's), each a copy of a unit mesh moved to its centre, its colour as
// the ambient material, as drawSpheres gives the path's own sphere. A draw costs a
// software renderer more than the few hundred faces of a small sphere, so tens of
// spheres drawn one by one cost a frame what thousands of faces do.
//
// Each sphere gets the faces its size in the window asks for (sphereSlicesFor): a sphere
// a few pixels across needs a dozen round its axis, one filling a good part of the window
// several dozen. Faces turned away from the eye are not drawn (a closed sphere hides them
// itself), which halves what the renderer fills.
//
// Drawing leaves GL as drawSpheres does (lighting on, the shadow sphere's materials
// current, its colour the ambient one), with colour material and face culling off and
// the vertex, normal and colour arrays disabled.

#include <array>
#include <vector>

#include "spherePlacement.h"

// The slices round the axis (stacks: half as many) for a sphere whose radius spans
// radiusPixels of the window: the fewest of the meshes kept whose outline lies within
// half a pixel of the round one.
int sphereSlicesFor(double radiusPixels);

class SphereBatch {
public:
    void clear() { spheres.clear(); }
    void add(const SpherePosition& centre, const std::array<float, 3>& colour);
    // Every sphere added since clear, and its shadow sphere at height shadowY.
    void draw(float shadowY);

private:
    struct Sphere {
        SpherePosition centre;
        std::array<float, 3> colour;
        int slices[2];  // the sphere's and its shadow sphere's
    };
    void chooseDetail(float shadowY);
    void fill(bool shadows, float shadowY, int slices);

    std::vector<Sphere> spheres;
    // The arrays of one draw, kept from frame to frame so that drawing does not allocate.
    std::vector<float> points;
    std::vector<float> normals;
    std::vector<float> colours;
    std::vector<unsigned> indices;
};
