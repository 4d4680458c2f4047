// The application's checkerboard image and its upload into OpenGL.
#include <GL/gl.h>

#include "checker.h"
#include "testApp.h"

void testApp::fillCheckerImage() { fillCheckerboard(checkerImage); }

// Into the default texture: the visualizer binds no texture object of its own. The
// draw hook uploads it again on every animated frame; the image never changes, and
// 192 KB a frame costs nothing the frame rate shows.
void testApp::uploadCheckerTexture() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, kCheckerChannels, kCheckerSize, kCheckerSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 checkerImage);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
}
