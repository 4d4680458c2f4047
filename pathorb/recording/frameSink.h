#pragma once

#include <string>

#include "ofFrameCapture.h"

// Where recorded frames go: a folder of numbered PNG files or an encoder. A sink is
// written from one thread at a time (the recorder's writer thread); write() and
// finish() return false after setting error to a sentence for the user. A recording
// that fails leaves nothing of itself: finish() that fails removes what the sink wrote,
// and so does discard(), the end of a recording whose write failed.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool write(const ofPixels& frame, std::string& error) = 0;
    // After the last frame: flushes what is buffered and closes the output.
    virtual bool finish(std::string& error) = 0;
    // Instead of finish(), after a failed write: removes what was written.
    virtual void discard() = 0;
};
