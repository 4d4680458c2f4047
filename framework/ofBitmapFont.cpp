/*
 * Draws a single glyph, handing it to GLUT once glutInit has run and otherwise to glBitmap with
 * the rows included below.
 */
#include "ofBitmapFont.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

namespace {

#include "ofBitmapGlyphs.inc"

constexpr unsigned char kFirstGlyph = 32;
constexpr unsigned char kLastGlyph = 127;
constexpr GLsizei kGlyphWidth = 8;
constexpr GLsizei kGlyphHeight = 14;
// The glyph's bottom row lies this far below the raster position.
constexpr GLfloat kGlyphBelowBaseline = 3.0f;

}  // namespace

void ofDrawBitmapCharacterWithoutGlut(unsigned char c) {
    if (c < kFirstGlyph || c > kLastGlyph) return;
    // The pop below gives the caller its own unpack settings back.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // A row of 8 pixels is one byte; GL's default alignment of 4 would skip three bytes after
    // each.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBitmap(kGlyphWidth, kGlyphHeight, 0.0f, kGlyphBelowBaseline, static_cast<GLfloat>(kGlyphWidth), 0.0f,
             kGlyphRows[c - kFirstGlyph]);
    glPopClientAttrib();
}

void ofDrawBitmapCharacter(unsigned char c) {
    if (c < kFirstGlyph || c > kLastGlyph) return;
    // Zero until glutInit has run, and freeglut allows this query before then.
    if (glutGet(GLUT_INIT_STATE)) {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
    } else {
        ofDrawBitmapCharacterWithoutGlut(c);
    }
}
