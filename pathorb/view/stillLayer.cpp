#define GL_GLEXT_PROTOTYPES
#include "view/stillLayer.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The depth copy needs the same depth (and stencil) format on both sides.
GLenum windowDepthFormat() {
    GLint depthBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (depthBits == 24 && stencilBits == 8) return GL_DEPTH24_STENCIL8;
    if (stencilBits != 0) return 0;
    switch (depthBits) {
        case 16:
            return GL_DEPTH_COMPONENT16;
        case 24:
            return GL_DEPTH_COMPONENT24;
        case 32:
            return GL_DEPTH_COMPONENT32;
        default:
            return 0;
    }
}

// The environment's word against the layer: every frame then draws its whole first part,
// as where GL has no framebuffer objects (for a driver whose copies go wrong, and to
// compare pictures with and without the layer).
bool turnedOff() {
    const char* word = std::getenv("PATHORB_NO_STILL_LAYER");
    return word && *word && std::strcmp(word, "0") != 0;
}

bool hasFramebufferObjects() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}

void clearErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Pixels round a box's picture: half the widest line drawn in it, and rounding.
constexpr int kRectMargin = 4;

}  // namespace

bool operator==(const WindowRect& a, const WindowRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

WindowRect windowRectOfBox(const std::array<float, 3>& lowest, const std::array<float, 3>& highest, int width,
                           int height) {
    const WindowRect whole{0, 0, width, height};
    GLdouble modelView[16];
    GLdouble projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double left = INFINITY;
    double right = -INFINITY;
    double bottom = INFINITY;
    double top = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        const double point[4] = {(corner & 1) ? highest[0] : lowest[0], (corner & 2) ? highest[1] : lowest[1],
                                 (corner & 4) ? highest[2] : lowest[2], 1.0};
        double eye[4] = {};
        double clip[4] = {};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) eye[row] += modelView[column * 4 + row] * point[column];
        }
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) clip[row] += projection[column * 4 + row] * eye[column];
        }
        if (!(clip[3] > 0.0)) return whole;
        const double x = (clip[0] / clip[3] + 1.0) / 2.0 * width;
        const double y = (clip[1] / clip[3] + 1.0) / 2.0 * height;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    const double x0 = std::clamp(std::floor(left) - kRectMargin, 0.0, static_cast<double>(width));
    const double x1 = std::clamp(std::ceil(right) + kRectMargin, 0.0, static_cast<double>(width));
    const double y0 = std::clamp(std::floor(bottom) - kRectMargin, 0.0, static_cast<double>(height));
    const double y1 = std::clamp(std::ceil(top) + kRectMargin, 0.0, static_cast<double>(height));
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

bool StillLayer::makeFramebuffer(int wantedWidth, int wantedHeight) {
    if (unavailable) return false;
    if (framebuffer != 0 && width == wantedWidth && height == wantedHeight) return true;
    const GLenum depthFormat = windowDepthFormat();
    if (depthFormat == 0 || turnedOff() || !hasFramebufferObjects()) {
        unavailable = true;
        return false;
    }
    clearErrors();
    if (framebuffer == 0) {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glGenRenderbuffers(1, &depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, wantedWidth, wantedHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, wantedWidth, wantedHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    const GLenum attachment = depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || glGetError() != GL_NO_ERROR) {
        unavailable = true;
        return false;
    }
    width = wantedWidth;
    height = wantedHeight;
    return true;
}

void StillLayer::copy(GLuint from, GLuint to, const WindowRect& rect) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    const GLint right = rect.x + rect.width;
    const GLint top = rect.y + rect.height;
    glBlitFramebuffer(rect.x, rect.y, right, top, rect.x, rect.y, right, top, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool StillLayer::putBack(const std::vector<double>& drawnFrom, const WindowRect& rect, int wantedWidth,
                         int wantedHeight) {
    if (!holding || width != wantedWidth || height != wantedHeight || heldRect != rect || held != drawnFrom) {
        return false;
    }
    copy(framebuffer, 0, rect);
    drawnBefore = drawnFrom;
    return true;
}

void StillLayer::keep(const std::vector<double>& drawnFrom, const WindowRect& rect, int wantedWidth,
                      int wantedHeight) {
    const bool steady = drawnFrom == drawnBefore;
    drawnBefore = drawnFrom;
    holding = false;
    if (!steady || !makeFramebuffer(wantedWidth, wantedHeight)) return;
    clearErrors();
    copy(0, framebuffer, rect);
    if (glGetError() != GL_NO_ERROR) {
        unavailable = true;
        return;
    }
    held = drawnFrom;
    heldRect = rect;
    holding = true;
}

void StillLayer::forget() {
    holding = false;
    drawnBefore.clear();
}

void noteStateBefore(std::vector<double>& drawnFrom) {
    GLfloat colour[4];
    GLfloat shininess = 0.0f;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    drawnFrom.insert(drawnFrom.end(), {glIsEnabled(GL_LIGHTING) ? 1.0 : 0.0, colour[0], colour[1], colour[2], colour[3],
                                       shininess});
}

void noteCamera(std::vector<double>& drawnFrom) {
    GLdouble matrix[16];
    for (const GLenum which : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
        glGetDoublev(which, matrix);
        drawnFrom.insert(drawnFrom.end(), matrix, matrix + 16);
    }
}
