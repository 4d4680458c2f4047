#include "ofFrameCapture.h"

#include <GL/gl.h>

#include <cstdint>
#include <utility>

namespace {

struct CaptureState {
    ofFrameListener listener;
    int width = 0;
    int height = 0;
    bool shown = true;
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
    const size_t count = static_cast<size_t>(state.width) * static_cast<size_t>(state.height);
    pixels.rgb.resize(count * 3);
    if (count == 0) return;

    // Mesa keeps its colour buffers as BGRA words: read so, they come out in one copy,
    // where an RGB read goes through a slow conversion of its own.
    static thread_local std::vector<uint32_t> bgra;
    bgra.resize(count);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, state.width, state.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra.data());
    glPopClientAttrib();

    // GL counts rows from the bottom; pictures count them from the top.
    unsigned char* out = pixels.rgb.data();
    for (int row = state.height - 1; row >= 0; --row) {
        const uint32_t* in = bgra.data() + static_cast<size_t>(row) * static_cast<size_t>(state.width);
        for (int x = 0; x < state.width; ++x) {
            const uint32_t word = in[x];
            *out++ = static_cast<unsigned char>(word >> 16);
            *out++ = static_cast<unsigned char>(word >> 8);
            *out++ = static_cast<unsigned char>(word);
        }
    }
}

bool ofFrameShown() { return capture().shown; }

void ofNotifyFrameFinished(int frameNum, int width, int height, bool shown) {
    CaptureState& state = capture();
    if (!state.listener) return;
    state.width = width;
    state.height = height;
    state.shown = shown;
    // A copy: the listener may replace itself (a snapshot of one frame does).
    const ofFrameListener listener = state.listener;
    listener(frameNum);
}
