#pragma once

#include <memory>
#include <string>

#include "recording/frameWriterThread.h"
#include "recording/recordTarget.h"

// One recording: frames read from the frame being finished (call takeFrame() from the
// frame listener, ofFrameCapture.h) go through a writer thread to the target's sink.
class Recorder {
public:
    // Begins writing to target at framesPerSecond (the video's rate).
    void start(const RecordTarget& target, double framesPerSecond);
    bool recording() const { return writer != nullptr; }
    // Reads the frame being finished and queues it `copies` times (a frame shown longer
    // than one period of the recording fills every period it covers). False once the
    // sink has failed.
    bool takeFrame(int copies = 1);
    int framesTaken() const { return taken; }
    // Waits for the writer, closes the output; false with the first error.
    bool stop(std::string& error);
    // Ends the recording and removes what it wrote.
    void abandon();

private:
    std::unique_ptr<FrameWriterThread> writer;
    int taken = 0;
};
