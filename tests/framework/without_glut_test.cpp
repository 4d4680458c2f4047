// The framework's own sphere and glyphs against freeglut's, in a GLUT window on the
// test's private X screen: where GLUT cannot draw (off screen) the framework draws these
// itself, and the pictures must not change.
//
// With --dump-glyphs it prints freeglut's glyphs as the framework's table
// (framework/ofBitmapGlyphs.inc) holds them, instead of testing.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "ofBitmapFont.h"
#include "ofSphere.h"

namespace {

constexpr int kSize = 160;

std::vector<unsigned char> readPicture() {
    std::vector<unsigned char> rgba(kSize * kSize * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); i += 4) count += std::memcmp(&a[i], &b[i], 4) != 0;
    return count;
}

// The scene's lighting and materials, and a camera close enough that the sphere fills
// most of the picture, so every triangle strip shows.
void setUpLitScene() {
    glViewport(0, 0, kSize, kSize);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    const GLfloat ambient[] = {0.45f, 0.45f, 0.45f, 1.0f};
    const GLfloat diffuse[] = {0.75f, 0.75f, 0.75f, 1.0f};
    const GLfloat specular[] = {0.35f, 0.35f, 0.35f, 1.0f};
    const GLfloat position[] = {2.0f, 3.0f, 4.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const GLfloat sphereAmbient[] = {0.3f, 0.6f, 0.2f, 1.0f};
    const GLfloat sphereSpecular[] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, sphereAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, sphereSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.3, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.75f);
    glRotatef(30.0f, 1.0f, 0.4f, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
}

struct ClientArrays {
    GLboolean vertex;
    GLboolean normal;
    bool operator==(const ClientArrays& other) const { return vertex == other.vertex && normal == other.normal; }
};

ClientArrays clientArrays() { return {glIsEnabled(GL_VERTEX_ARRAY), glIsEnabled(GL_NORMAL_ARRAY)}; }

TEST(WithoutGlut, SpheresAreGlutsPixelForPixel) {
    // The visualizer's sphere, a coarse one whose facets show, and one with few stacks.
    const int shapes[][2] = {{500, 100}, {12, 7}, {40, 2}};
    // The very first picture drawn into the new window comes out unlike later ones of the
    // same calls (the window is not shown yet): one is drawn and thrown away.
    setUpLitScene();
    glutSolidSphere(0.2, 12, 7);
    readPicture();
    for (const auto& shape : shapes) {
        setUpLitScene();
        glutSolidSphere(0.2, shape[0], shape[1]);
        const ClientArrays afterGlut = clientArrays();
        const std::vector<unsigned char> glut = readPicture();

        setUpLitScene();
        ofSolidSphereWithoutGlut(0.2, shape[0], shape[1]);
        const ClientArrays afterFramework = clientArrays();
        const std::vector<unsigned char> framework = readPicture();

        EXPECT_EQ(differingPixels(glut, framework), 0) << shape[0] << " slices, " << shape[1] << " stacks";
        EXPECT_TRUE(afterGlut == afterFramework) << "client arrays left differently";
        // The picture holds a sphere at all: its middle is lit, not the clear colour.
        const size_t middle = (kSize / 2 * kSize + kSize / 2) * 4;
        EXPECT_GT(glut[middle + 1], 60);
    }
}

// The unit triangles that many spheres are drawn from at once, moved and sized by hand as
// their user does, with faces turned away culled: the same picture as the strips, so
// every triangle is there and faces outwards.
TEST(WithoutGlut, SphereTrianglesAreTheStripsFacingOutwards) {
    const float radius = 0.2f;
    for (const auto& shape : {std::pair{12, 6}, std::pair{24, 12}, std::pair{48, 24}}) {
        setUpLitScene();
        glutSolidSphere(radius, shape.first, shape.second);
        const std::vector<unsigned char> strips = readPicture();

        setUpLitScene();
        const ofSphereTriangles& unit = ofUnitSphereTriangles(shape.first, shape.second);
        std::vector<float> points;
        for (const float coordinate : unit.points) points.push_back(radius * coordinate);
        glEnable(GL_CULL_FACE);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, points.data());
        glNormalPointer(GL_FLOAT, 0, unit.normals.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(unit.indices.size()), GL_UNSIGNED_INT, unit.indices.data());
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_CULL_FACE);
        const std::vector<unsigned char> triangles = readPicture();

        EXPECT_EQ(differingPixels(strips, triangles), 0) << shape.first << " slices, " << shape.second << " stacks";
        EXPECT_EQ(unit.indices.size(), static_cast<size_t>(3 * 2 * shape.first * (shape.second - 1)));
    }
}

void setUpText() {
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
}

// Every glyph in rows of 16, once by each path; then a raster position past each row
// shows that both advanced alike.
TEST(WithoutGlut, GlyphsAreGlutsPixelForPixel) {
    std::vector<unsigned char> pictures[2];
    GLint ends[2][4];
    for (int path = 0; path < 2; ++path) {
        setUpText();
        for (int c = 32; c < 128; ++c) {
            if (c % 16 == 0) glRasterPos2i(4, 140 - (c - 32) / 16 * 20);
            if (path == 0) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
            if (path == 1) ofDrawBitmapCharacterWithoutGlut(static_cast<unsigned char>(c));
        }
        glGetIntegerv(GL_CURRENT_RASTER_POSITION, ends[path]);
        pictures[path] = readPicture();
    }
    EXPECT_EQ(differingPixels(pictures[0], pictures[1]), 0);
    EXPECT_EQ(ends[0][0], ends[1][0]);
    EXPECT_EQ(ends[0][1], ends[1][1]);
    int lit = 0;
    for (size_t i = 0; i < pictures[0].size(); i += 4) lit += pictures[0][i] > 0;
    EXPECT_GT(lit, 1000);
}

void dumpGlyphs() {
    for (int c = 32; c < 128; ++c) {
        setUpText();
        glRasterPos2i(16, 16);
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
        const std::vector<unsigned char> picture = readPicture();
        std::printf("    {");
        for (int row = 0; row < 14; ++row) {
            unsigned bits = 0;
            for (int x = 0; x < 8; ++x) {
                if (picture[((13 + row) * kSize + 16 + x) * 4]) bits |= 0x80u >> x;
            }
            std::printf("0x%02x%s", bits, row < 13 ? ", " : "");
        }
        std::printf("},  // %d\n", c);
    }
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(kSize, kSize);
    glutCreateWindow("");
    if (argc > 1 && std::strcmp(argv[1], "--dump-glyphs") == 0) {
        dumpGlyphs();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
