// The visualizer's animated scene as a bare GLUT program: the same window, the same GL
// calls in the same order every frame, and the frame set-up the visualizer's framework
// does around its draw hook, with nothing else around them (no hooks, no OSC, no state
// shared between subsystems). It is the yardstick for the visualizer's frame rate.
//
// Usage: bench_plain_scene POINT_FILE
// The point file holds lines "x,y,z". Like the visualizer told a rate whose row interval
// is 0 ms, the sphere moves on by one row every frame and wraps after the last row.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The visualizer's own numbers: the window, the camera, the light, the materials, the
// floor, the spheres and where the path lies; this program keeps only its GL calls.
#include "checker.h"
#include "geometry.h"

namespace {

// The framework's screen transform: 60 degrees of vertical view, one unit a pixel in
// the plane z = 0.
constexpr float kScreenHalfFovDegrees = 30.0f;

// Bit of a texel's row and column that tells its checkerboard square (squares of 8 x 8).
constexpr int kCheckerSquareBit = 8;

// Cycle colour: phase speed of each channel per unit of time (a unit is 60 frames) and
// per row.
constexpr double kFramesPerTimeUnit = 60.0;
constexpr float kPhasePerTime[3] = {0.8f, 0.7f, 0.3f};
constexpr float kPhasePerRow[3] = {0.0011f, 0.0013f, 0.0017f};

struct Path {
    std::vector<std::array<double, 3>> points;
    std::array<double, 3> maxima{};
};

Path readPath(const char* fileName) {
    Path path;
    std::ifstream in(fileName);
    std::string line;
    while (std::getline(in, line)) {
        std::array<double, 3> point{};
        const char* cursor = line.c_str();
        for (double& coordinate : point) {
            char* end = nullptr;
            coordinate = std::strtod(cursor, &end);
            cursor = *end == ',' ? end + 1 : end;
        }
        path.points.push_back(point);
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        path.maxima[axis] = path.points.empty() ? 0.0 : path.points[0][axis];
        for (const auto& point : path.points) path.maxima[axis] = std::max(path.maxima[axis], point[axis]);
    }
    return path;
}

struct Scene {
    Path path;
    std::size_t row = 0;
    long frame = 0;
    uint8_t checker[kCheckerSize][kCheckerSize][3] = {};
};

Scene scene;

float worldCoordinate(double value, double maximum, double span, double offset) {
    const double ratio = maximum == 0.0 ? 0.0 : value / maximum;
    return static_cast<float>((std::isfinite(ratio) ? ratio : 0.0) * span + offset);
}

float cycleChannel(long frame, std::size_t row, int channel) {
    const float t = static_cast<float>(static_cast<double>(frame) * 1.0 / kFramesPerTimeUnit);
    const float phase = static_cast<float>(static_cast<double>(t) * static_cast<double>(kPhasePerTime[channel]) +
                                           static_cast<double>(row) * static_cast<double>(kPhasePerRow[channel]));
    const float sine = static_cast<float>(std::sin(static_cast<double>(phase)));
    return static_cast<float>(0.5 * static_cast<double>(sine) + 0.5);
}

void setFrontMaterials(const GLfloat* specular, const GLfloat* diffuse, const GLfloat* ambient) {
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

// What the framework sets before every draw hook: the viewport and the screen transform.
void setUpScreen() {
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    const float width = static_cast<float>(kWindowWidth);
    const float height = static_cast<float>(kWindowHeight);
    const float halfFov = kScreenHalfFovDegrees * static_cast<float>(M_PI) / 180.0f;
    const float eyeDistance = (height / 2.0f) / std::tan(halfFov);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, width / height, eyeDistance / 10.0, eyeDistance * 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(width / 2.0, height / 2.0, eyeDistance, width / 2.0, height / 2.0, 0.0, 0.0, 1.0, 0.0);
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, -height, 0.0f);
}

void drawBackground() {
    constexpr GLfloat width = kWindowWidth;
    constexpr GLfloat height = kWindowHeight;
    // One triangle strip, corners in the vertex batch's order.
    const GLfloat corners[] = {
        0.0f,  0.0f,   0.0f,  // top left
        width, 0.0f,   0.0f,  // top right
        0.0f,  height, 0.0f,  // bottom left
        width, height, 0.0f,  // bottom right
    };
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    setFrontMaterials(kBackgroundSpecular, kBackgroundDiffuse, kBackgroundAmbient);
    // glutSolidSphere leaves the client arrays off, so the rectangle's array goes on
    // again every frame, alone, as the visualizer's vertex batch does it.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    setFrontMaterials(kWhiteMaterial, kWhiteMaterial, kWhiteMaterial);
    glDisable(GL_BLEND);
}

void setUpLightAndCamera() {
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, static_cast<double>(kWindowWidth) / kWindowHeight, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, kEyeZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// Filled and uploaded every frame, as the visualizer does.
void uploadChecker() {
    for (int row = 0; row < kCheckerSize; ++row) {
        for (int column = 0; column < kCheckerSize; ++column) {
            const bool odd = ((row & kCheckerSquareBit) != 0) != ((column & kCheckerSquareBit) != 0);
            for (uint8_t& channel : scene.checker[row][column]) channel = odd ? 255 : 0;
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, kCheckerSize, kCheckerSize, 0, GL_RGB, GL_UNSIGNED_BYTE, scene.checker);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
}

void drawFloor() {
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(kFloorHalfSize, kFloorY, kFloorHalfSize);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(kFloorHalfSize, kFloorY, -kFloorHalfSize);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(-kFloorHalfSize, kFloorY, -kFloorHalfSize);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(-kFloorHalfSize, kFloorY, kFloorHalfSize);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void drawSphereAt(float x, float y, float z) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glutSolidSphere(kSphereRadius, kSphereSlices, kSphereStacks);
    glPopMatrix();
}

void drawSpheres() {
    const Path& path = scene.path;
    if (path.points.empty()) return;
    const auto& point = path.points[scene.row];
    const float x = worldCoordinate(point[0], path.maxima[0], kPathXSpan, kPathXOffset);
    const float y = worldCoordinate(point[1], path.maxima[1], kPathYSpan, 0.0);
    const float z = worldCoordinate(point[2], path.maxima[2], kPathZSpan, 0.0);
    const GLfloat ambient[] = {cycleChannel(scene.frame, scene.row, 0), cycleChannel(scene.frame, scene.row, 1),
                               cycleChannel(scene.frame, scene.row, 2), 1.0f};

    setFrontMaterials(kSphereSpecular, kSphereDiffuse, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, kSphereShininess);
    drawSphereAt(x, y, z);
    setFrontMaterials(kSphereSpecular, kShadowSphereDiffuse, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, kShadowSphereShininess);
    drawSphereAt(x, kShadowSphereY, z);
}

void display() {
    setUpScreen();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBackground();
    setUpLightAndCamera();
    uploadChecker();
    drawFloor();
    if (!scene.path.points.empty()) scene.row = (scene.row + 1) % scene.path.points.size();
    drawSpheres();
    glutSwapBuffers();
    ++scene.frame;
}

void idle() { glutPostRedisplay(); }

void keyboard(unsigned char key, int, int) {
    constexpr unsigned char kEscape = 27;
    if (key == kEscape) std::exit(0);
}

// The drawing state the visualizer finds when its first frame is drawn.
void setUpInitialState() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    // The framework clears its first frames to its opaque black background, which
    // leaves this clear colour (alpha 1) for every later clear.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    using SwapIntervalMesa = int (*)(unsigned int);
    auto swapInterval = reinterpret_cast<SwapIntervalMesa>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    if (swapInterval) swapInterval(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s POINT_FILE\n", argv[0]);
        return 2;
    }
    scene.path = readPath(argv[1]);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutCreateWindow("");
    glutPositionWindow(kWindowX, kWindowY);
    setUpInitialState();
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
