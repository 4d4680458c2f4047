#define GL_GLEXT_PROTOTYPES
#include "view/stillLayer.h"

#include <GL/glext.h>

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

}  // namespace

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
        glGenTextures(1, &colour);
        glGenRenderbuffers(1, &depth);
    }
    // The colour as a texture laid out as the window's pixels are (BGRA bytes): a driver
    // that picks the layout from the pixels it is given then copies without converting.
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, wantedWidth, wantedHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, wantedWidth, wantedHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    const bool stencil = depthFormat == GL_DEPTH24_STENCIL8;
    const GLenum attachment = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    depthCopied = GL_DEPTH_BUFFER_BIT | (stencil ? GL_STENCIL_BUFFER_BIT : 0);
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

// Stencil goes along where the depth buffer has one (nothing draws with it): a copy of
// the whole of a buffer is one a driver can make without drawing. The colour and the
// depth go in copies of their own: Mesa's software driver takes several times as long
// over one copy of both as over the two.
void StillLayer::copy(GLuint from, GLuint to) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, depthCopied, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool StillLayer::holds(const std::vector<double>& drawnFrom, int wantedWidth, int wantedHeight) const {
    return holding && width == wantedWidth && height == wantedHeight && held == drawnFrom;
}

void StillLayer::putBack() {
    if (!holding) return;
    copy(framebuffer, 0);
    drawnBefore = held;
}

void StillLayer::keep(const std::vector<double>& drawnFrom, int wantedWidth, int wantedHeight) {
    const bool steady = drawnFrom == drawnBefore;
    drawnBefore = drawnFrom;
    holding = false;
    if (!steady || !makeFramebuffer(wantedWidth, wantedHeight)) return;
    clearErrors();
    copy(0, framebuffer);
    if (glGetError() != GL_NO_ERROR) {
        unavailable = true;
        return;
    }
    held = drawnFrom;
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
    drawnFrom.insert(drawnFrom.end(),
                     {glIsEnabled(GL_LIGHTING) ? 1.0 : 0.0, colour[0], colour[1], colour[2], colour[3], shininess});
}
