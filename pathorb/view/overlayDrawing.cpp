/*
 * Draws flat text boxes over the scene with fixed-function GL: a colour legend at the right edge
 * and a block of text lines at the top left. Both functions size a black box from the longest
 * string, turn lighting and depth testing off, load a space of window pixels, fill the box, write
 * white text on it and turn the two states on again. The matrices are replaced and not pushed, so
 * a later draw in the same frame needs its own camera set up first.
 */
#include "view/overlayDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ofGraphics.h"
#include "view/viridis.h"

namespace {

// The bitmap glyphs reach this far above their baseline.
constexpr float kGlyphAscent = 11.0f;

// One unit a window pixel, origin top-left, y downwards: the waiting screen's space.
void loadWindowPixelSpace(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

float drawColourScale(const std::string& name, std::pair<double, double> range, int width, int height, float top) {
    char high[32];
    char low[32];
    // Four significant digits keep the text short: even -1.235e+308 is 11 characters, well inside
    // the 32.
    std::snprintf(high, sizeof high, "%.4g", range.second);
    std::snprintf(low, sizeof low, "%.4g", range.first);
    const std::size_t longest = std::max({name.size(), std::strlen(high), std::strlen(low)});
    const float boxWidth =
        2 * kOverlayMargin + std::max(kScaleBarWidth, kOverlayGlyphWidth * static_cast<float>(longest));
    const float boxHeight = 2 * kOverlayMargin + 3 * kOverlayLineHeight + kScaleBarHeight + kOverlayMargin;
    const float left = static_cast<float>(width) - boxWidth;
    // The name and the high end take the two lines above the bar. With top 0 the bar runs from 34
    // to 162, the low end's baseline is at 179 and the box ends at 188.
    const float barTop = top + kOverlayMargin + 2 * kOverlayLineHeight;

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    loadWindowPixelSpace(width, height);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    ofRect(left, top, boxWidth, boxHeight);
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= kViridisColours; ++step) {
        const double fraction = static_cast<double>(step) / kViridisColours;
        // The strip has one edge more than there are colours; the last edge, at fraction 1, takes
        // the colour half a step below 1 instead.
        const ViridisColour colour = viridisColour(std::min(fraction, 1.0 - 0.5 / kViridisColours));
        glColor3f(colour[0], colour[1], colour[2]);
        const float y = barTop + kScaleBarHeight * static_cast<float>(1.0 - fraction);
        glVertex2f(left + kOverlayMargin, y);
        glVertex2f(left + kOverlayMargin + kScaleBarWidth, y);
    }
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float textLeft = left + kOverlayMargin;
    ofDrawBitmapString(name, textLeft, top + kOverlayMargin + kGlyphAscent);
    ofDrawBitmapString(high, textLeft, top + kOverlayMargin + kGlyphAscent + kOverlayLineHeight);
    ofDrawBitmapString(low, textLeft, barTop + kScaleBarHeight + kOverlayMargin + kGlyphAscent);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    return top + boxHeight;
}

void drawOverlayLines(const std::vector<std::string>& lines, int width, int height) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    loadWindowPixelSpace(width, height);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    // Three lines of at most 40 characters give a box of 332 by 54 pixels.
    ofRect(0.0f, 0.0f, 2 * kOverlayMargin + kOverlayGlyphWidth * static_cast<float>(longest),
           2 * kOverlayMargin + kOverlayLineHeight * static_cast<float>(lines.size()));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        ofDrawBitmapString(lines[index], kOverlayMargin,
                           kOverlayMargin + kGlyphAscent + kOverlayLineHeight * static_cast<float>(index));
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}
