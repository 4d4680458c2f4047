/*
 * Draws many spheres and their shadows with few calls, by joining all those of one mesh detail
 * into shared vertex arrays. Spheres are added first; drawing then chooses a detail for each from
 * its size on screen, and fills and draws the arrays once per detail, for the spheres and then for
 * the shadows. The matrices and viewport are read back from OpenGL, so the camera must be set
 * before drawing. The arrays are members, refilled for each group.
 */
#include "paths/sphereBatch.h"

#include <GL/gl.h>

#include <cmath>

#include "geometry.h"
#include "ofSphere.h"
#include "view/driverHeap.h"

namespace {

// The meshes kept, by slices round the axis; each has half as many stacks.
constexpr int kSphereDetails[] = {12, 16, 24, 32, 48};
// How far, in pixels, the outline of a mesh may lie inside the round one.
constexpr double kOutlineTolerancePixels = 0.5;

struct Camera {
    GLdouble modelView[16];
    double pixelsPerUnitAtUnitDepth;
};

Camera currentCamera() {
    Camera camera{};
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, camera.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The projection's vertical scale times half the viewport's height: a scale of 2 on 800 pixels
    // gives 800 pixels per unit at depth 1.
    camera.pixelsPerUnitAtUnitDepth = projection[5] * viewport[3] / 2.0;
    return camera;
}

double radiusPixels(const Camera& camera, float x, float y, float z) {
    const GLdouble* m = camera.modelView;
    // The matrix is stored by columns, so these four make its third row. The eye looks down
    // negative z, hence the sign.
    const double depth = -(m[2] * x + m[6] * y + m[10] * z + m[14]);
    // The eye at or inside the sphere: as large as it gets.
    if (depth <= kSphereRadius) return INFINITY;
    return kSphereRadius * camera.pixelsPerUnitAtUnitDepth / depth;
}

}  // namespace

int sphereSlicesFor(double radius) {
    for (const int slices : kSphereDetails) {
        // The middle of an outline edge lies this far inside the circle. At a radius of 20 pixels,
        // 12 slices miss by 0.68 and 16 by 0.38, so 16 is taken. An infinite radius passes no test
        // and gets the finest mesh.
        if (radius * (1.0 - std::cos(M_PI / slices)) <= kOutlineTolerancePixels) return slices;
    }
    return kSphereDetails[std::size(kSphereDetails) - 1];
}

void SphereBatch::add(const SpherePosition& centre, const std::array<float, 3>& colour) {
    // No mesh has 0 slices, so a sphere is left out of every group until its detail is chosen.
    spheres.push_back({centre, colour, {0, 0}});
}

void SphereBatch::chooseDetail(float shadowY) {
    const Camera camera = currentCamera();
    for (Sphere& sphere : spheres) {
        const SpherePosition& at = sphere.centre;
        sphere.slices[0] = sphereSlicesFor(radiusPixels(camera, at.x, at.y, at.z));
        // The shadow lies at another depth than its sphere, so it may need another detail.
        sphere.slices[1] = sphereSlicesFor(radiusPixels(camera, at.x, shadowY, at.z));
    }
}

void SphereBatch::fill(bool shadows, float shadowY, int slices) {
    const ofSphereTriangles& unit = ofUnitSphereTriangles(slices, slices / 2);
    const std::size_t perSphere = unit.points.size() / 3;
    const auto radius = static_cast<float>(kSphereRadius);
    points.clear();
    normals.clear();
    colours.clear();
    indices.clear();
    for (const Sphere& sphere : spheres) {
        if (sphere.slices[shadows ? 1 : 0] != slices) continue;
        // The mesh's indices count from 0, so each sphere's are shifted by the vertices already in
        // the arrays.
        const auto first = static_cast<unsigned>(points.size() / 3);
        const float centre[] = {sphere.centre.x, shadows ? shadowY : sphere.centre.y, sphere.centre.z};
        for (std::size_t vertex = 0; vertex < perSphere; ++vertex) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                // A shadow is a whole sphere too, moved to the shadow height.
                points.push_back(centre[axis] + radius * unit.points[3 * vertex + axis]);
            }
            colours.insert(colours.end(), {sphere.colour[0], sphere.colour[1], sphere.colour[2], 1.0f});
        }
        // Moving a sphere and scaling it evenly leaves its normals' directions as they are.
        normals.insert(normals.end(), unit.normals.begin(), unit.normals.end());
        for (const unsigned index : unit.indices) indices.push_back(first + index);
    }
}

void SphereBatch::draw(float shadowY) {
    if (spheres.empty()) return;
    keepDriverBuffersInTheHeap();
    chooseDetail(shadowY);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kSphereSpecular);
    // Set before colour tracking is enabled, so that vertex colours drive the ambient part alone
    // and leave the diffuse one to each pass.
    glColorMaterial(GL_FRONT, GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (const bool shadows : {false, true}) {
        glMaterialfv(GL_FRONT, GL_DIFFUSE, shadows ? kShadowSphereDiffuse : kSphereDiffuse);
        glMaterialf(GL_FRONT, GL_SHININESS, shadows ? kShadowSphereShininess : kSphereShininess);
        for (const int slices : kSphereDetails) {
            fill(shadows, shadowY, slices);
            if (indices.empty()) continue;
            // Refilling can move the arrays in memory, so the pointers are given again for each
            // group.
            glVertexPointer(3, GL_FLOAT, 0, points.data());
            glNormalPointer(GL_FLOAT, 0, normals.data());
            glColorPointer(4, GL_FLOAT, 0, colours.data());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
        }
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
}
