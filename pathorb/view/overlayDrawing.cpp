#include "view/overlayDrawing.h"

#include <GL/gl.h>

#include <algorithm>

#include "ofGraphics.h"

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

void drawOverlayLines(const std::vector<std::string>& lines, int width, int height) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    loadWindowPixelSpace(width, height);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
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
