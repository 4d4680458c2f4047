#include "ofSphere.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

// sin and cos at n + 1 even steps around a circle (or half of one), the last equal to
// the first (or to the far end); a negative n goes round the other way.
struct CircleTable {
    std::vector<GLfloat> sine;
    std::vector<GLfloat> cosine;
};

CircleTable circleTable(int n, bool halfCircle) {
    const int size = std::abs(n);
    const GLfloat angle = (halfCircle ? 1 : 2) * static_cast<GLfloat>(M_PI) / static_cast<GLfloat>(n == 0 ? 1 : n);
    CircleTable table{std::vector<GLfloat>(size + 1), std::vector<GLfloat>(size + 1)};
    table.sine[0] = 0.0f;
    table.cosine[0] = 1.0f;
    for (int i = 1; i < size; ++i) {
        table.sine[i] = static_cast<GLfloat>(std::sin(static_cast<double>(angle * i)));
        table.cosine[i] = static_cast<GLfloat>(std::cos(static_cast<double>(angle * i)));
    }
    table.sine[size] = halfCircle ? 0.0f : table.sine[0];
    table.cosine[size] = halfCircle ? -1.0f : table.cosine[0];
    return table;
}

struct SphereMesh {
    std::vector<GLfloat> vertices;  // 3 a vertex
    std::vector<GLfloat> normals;   // 3 a vertex
    std::vector<GLushort> strips;   // stacks strips of (slices + 1) * 2 indices
};

void addVertex(SphereMesh& mesh, GLfloat x, GLfloat y, GLfloat z, GLfloat radius) {
    mesh.vertices.insert(mesh.vertices.end(), {x * radius, y * radius, z * radius});
    mesh.normals.insert(mesh.normals.end(), {x, y, z});
}

// The top pole, stacks - 1 rings of slices vertices from the top down, the bottom pole.
void addVertices(SphereMesh& mesh, GLfloat radius, int slices, int stacks) {
    const CircleTable around = circleTable(-slices, false);
    const CircleTable down = circleTable(stacks, true);
    mesh.vertices.insert(mesh.vertices.end(), {0.0f, 0.0f, radius});
    mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, 1.0f});
    for (int i = 1; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const GLfloat x = around.cosine[j] * down.sine[i];
            const GLfloat y = around.sine[j] * down.sine[i];
            addVertex(mesh, x, y, down.cosine[i], radius);
        }
    }
    mesh.vertices.insert(mesh.vertices.end(), {0.0f, 0.0f, -radius});
    mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, -1.0f});
}

void addStrip(SphereMesh& mesh, int slices, int firstA, int stepA, int firstB, int stepB) {
    for (int j = 0; j <= slices; ++j) {
        const int k = j < slices ? j : 0;  // the strip closes on its first pair
        mesh.strips.push_back(static_cast<GLushort>(firstA + stepA * k));
        mesh.strips.push_back(static_cast<GLushort>(firstB + stepB * k));
    }
}

// One strip per stack: the top fan and the bottom fan as strips through their pole.
void addStrips(SphereMesh& mesh, int slices, int stacks) {
    const int vertexCount = slices * (stacks - 1) + 2;
    const int bottom = vertexCount - 1;
    addStrip(mesh, slices, 1, 1, 0, 0);
    for (int i = 0; i < stacks - 2; ++i) {
        const int ring = 1 + i * slices;
        addStrip(mesh, slices, ring + slices, 1, ring, 1);
    }
    addStrip(mesh, slices, bottom, 0, 1 + (stacks - 2) * slices, 1);
}

void drawMesh(const SphereMesh& mesh, int slices, int stacks) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    const int perStrip = (slices + 1) * 2;
    for (int i = 0; i < stacks; ++i) {
        glDrawElements(GL_TRIANGLE_STRIP, perStrip, GL_UNSIGNED_SHORT, mesh.strips.data() + i * perStrip);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

}  // namespace

void ofSolidSphereWithoutGlut(double radius, int slices, int stacks) {
    if (slices == 0 || stacks < 2) return;
    SphereMesh mesh;
    addVertices(mesh, static_cast<GLfloat>(radius), slices, stacks);
    addStrips(mesh, slices, stacks);
    drawMesh(mesh, slices, stacks);
}

void ofSolidSphere(double radius, int slices, int stacks) {
    if (glutGet(GLUT_INIT_STATE)) {
        glutSolidSphere(radius, slices, stacks);
    } else {
        ofSolidSphereWithoutGlut(radius, slices, stacks);
    }
}

namespace {

// A strip's triangles, every other one turned back so that all face outwards as the
// strip's do; those with two equal corners (at a pole) cover nothing and are left out.
void addStripTriangles(std::vector<unsigned>& triangles, const GLushort* strip, int length) {
    for (int i = 0; i + 2 < length; ++i) {
        const unsigned a = strip[i];
        const unsigned b = strip[i + 1];
        const unsigned c = strip[i + 2];
        if (a == b || b == c || a == c) continue;
        if (i % 2 == 0) {
            triangles.insert(triangles.end(), {a, b, c});
        } else {
            triangles.insert(triangles.end(), {b, a, c});
        }
    }
}

ofSphereTriangles unitSphereTriangles(int slices, int stacks) {
    SphereMesh mesh;
    addVertices(mesh, 1.0f, slices, stacks);
    addStrips(mesh, slices, stacks);
    ofSphereTriangles sphere{std::move(mesh.vertices), std::move(mesh.normals), {}};
    const int perStrip = (slices + 1) * 2;
    for (int i = 0; i < stacks; ++i) addStripTriangles(sphere.indices, mesh.strips.data() + i * perStrip, perStrip);
    return sphere;
}

}  // namespace

const ofSphereTriangles& ofUnitSphereTriangles(int slices, int stacks) {
    static std::map<std::pair<int, int>, ofSphereTriangles> built;
    auto found = built.find({slices, stacks});
    if (found == built.end())
        found = built.emplace(std::pair{slices, stacks}, unitSphereTriangles(slices, stacks)).first;
    return found->second;
}
