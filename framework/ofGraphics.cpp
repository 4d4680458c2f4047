/*
 * Holds the background colour and clearing mode, and turns screen set-up, rectangles and text into
 * fixed-function GL calls. Background settings are only stored until a clear uses them, while the
 * drawing colour goes straight to GL. ofSetupScreen sizes its transform from the current viewport,
 * so the viewport has to be set first.
 */
#include "ofGraphics.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>

#include "ofBitmapFont.h"

namespace {

struct Background {
    float r = 0.8f, g = 0.8f, b = 0.8f, a = 1.0f;
    bool automatic = true;
};

Background& background() {
    static Background state;
    return state;
}

// The font's line spacing (its glyphs are in ofBitmapFont.h).
constexpr float kLineHeight = 13.6f;

}  // namespace

void ofBackground(int r, int g, int b) {
    Background& bg = background();
    bg.r = r / 255.0f;
    bg.g = g / 255.0f;
    bg.b = b / 255.0f;
    bg.a = 1.0f;
}

void ofSetBackgroundAuto(bool automatic) { background().automatic = automatic; }

bool ofGetBackgroundAuto() { return background().automatic; }

void ofClearToBackground() {
    const Background& bg = background();
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofSetVerticalSync(bool enabled) {
    // Only the MESA and SGI forms need no display handle; without either the platform
    // offers no control and the setting is left alone.
    using SwapIntervalMesa = int (*)(unsigned int);
    auto mesa = reinterpret_cast<SwapIntervalMesa>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    // Preferred because it can also switch the wait off.
    if (mesa) {
        mesa(enabled ? 1 : 0);
        return;
    }
    using SwapIntervalSgi = int (*)(int);
    auto sgi =
        reinterpret_cast<SwapIntervalSgi>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    if (sgi && enabled) sgi(1);  // SGI's form cannot set 0
}

void ofSetColor(int r, int g, int b, int a) { glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

void ofRect(float x, float y, float w, float h) {
    // Static, so that the vertex pointer GL keeps after the draw never dangles.
    static GLfloat corners[12];
    const GLfloat rectangle[12] = {x, y, 0, x + w, y, 0, x + w, y + h, 0, x, y + h, 0};
    std::copy(rectangle, rectangle + 12, corners);
    // ofSolidSphereWithoutGlut leaves this array disabled, so it cannot be taken as still on.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    int lineBreaks = 0;
    // GL fixes the text's colour and transforms the position here, so a later ofSetColor does not
    // affect this line. A start outside the view volume makes the position invalid, and the whole
    // line is not drawn.
    glRasterPos2f(x, y);
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lineBreaks;
            // Rounding the total keeps the spacing near 13.6: breaks 1, 2 and 3 move down 13, 27
            // and 40 pixels.
            glRasterPos2f(x, y + std::floor(kLineHeight * lineBreaks));
            continue;
        }
        if (c < 32 || c > 127) continue;
        ofDrawBitmapCharacter(c);
    }
    glPopClientAttrib();
}

void ofSetupScreen() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float width = static_cast<float>(viewport[2]);
    const float height = static_cast<float>(viewport[3]);

    const float halfFov = 30.0f * static_cast<float>(M_PI) / 180.0f;
    // The distance at which 60 degrees span exactly the viewport's height: for 600 pixels, 300 /
    // tan(30°), about 519.6.
    const float eyeDistance = (height / 2.0f) / std::tan(halfFov);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, width / height, eyeDistance / 10.0, eyeDistance * 10.0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(width / 2.0, height / 2.0, eyeDistance, width / 2.0, height / 2.0, 0.0, 0.0, 1.0, 0.0);
    // Flip y so that the origin is the top-left corner and y grows downwards.
    glScalef(1.0f, -1.0f, 1.0f);
    // GL applies this before the flip: with height 600, y = 0 becomes -600, then 600, the top
    // edge.
    glTranslatef(0.0f, -height, 0.0f);
}

void ofSetupGraphicDefaults() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blending starts off, but its function stays set, so enabling GL_BLEND is enough to make
    // alpha count.
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_POLYGON_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
