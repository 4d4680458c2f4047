#include "ofFrameCapture.h"

#include <GL/gl.h>

#include <cstring>
#include <utility>

namespace {

struct CaptureState {
    ofFrameListener listener;
    int width = 0;
    int height = 0;
};

CaptureState& capture() {
    static CaptureState state;
    return state;
}

}  // namespace

void ofSetFrameListener(ofFrameListener listener) { capture().listener = std::move(listener); }

void ofReadFramePixels(ofPixels& pixels) {
    const CaptureState& state = capture();
    pixels.width = state.width;
    pixels.height = state.height;
    const size_t rowBytes = static_cast<size_t>(state.width) * 3;
    pixels.rgb.resize(rowBytes * static_cast<size_t>(state.height));
    if (pixels.rgb.empty()) return;

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, state.width, state.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.rgb.data());
    glPopClientAttrib();

    // GL counts rows from the bottom; pictures count them from the top.
    std::vector<unsigned char> row(rowBytes);
    for (int top = 0, bottom = state.height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels.rgb.data() + static_cast<size_t>(top) * rowBytes;
        unsigned char* b = pixels.rgb.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

void ofNotifyFrameFinished(int frameNum, int width, int height) {
    CaptureState& state = capture();
    if (!state.listener) return;
    state.width = width;
    state.height = height;
    // A copy: the listener may replace itself (a snapshot of one frame does).
    const ofFrameListener listener = state.listener;
    listener(frameNum);
}
