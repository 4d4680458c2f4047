#include "view/colourMapLines.h"

#include <GL/gl.h>

#include "view/viridis.h"

namespace {

GLuint colourMapTexture = 0;

// One texel a colour of the map, looked up nearest: the texel a coordinate falls in is
// the map's colour for that fraction (its bin of 256), and beyond either end the end's.
void makeColourMapTexture() {
    GLfloat texels[kViridisColours][3];
    for (int index = 0; index < kViridisColours; ++index) {
        const ViridisColour colour = viridisColour((index + 0.5) / kViridisColours);
        for (int channel = 0; channel < 3; ++channel) texels[index][channel] = colour[channel];
    }
    glGenTextures(1, &colourMapTexture);
    glBindTexture(GL_TEXTURE_1D, colourMapTexture);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, kViridisColours, 0, GL_RGB, GL_FLOAT, texels);
}

}  // namespace

// The texture's colour in place of the vertex's (the floor leaves the unit blending), and
// no 2D texture over it; all of it put back as it was at the end.
ColourMapLines::ColourMapLines(const float* coordinates) {
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    if (colourMapTexture == 0) makeColourMapTexture();
    glBindTexture(GL_TEXTURE_1D, colourMapTexture);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_1D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(1, GL_FLOAT, 0, coordinates);
}

ColourMapLines::~ColourMapLines() {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopAttrib();
}
