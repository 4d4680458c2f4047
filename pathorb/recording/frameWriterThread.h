#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recording/frameSink.h"

// Hands frames to a sink on a thread of its own, so that encoding and file writing run
// beside the drawing instead of inside it. The queue holds at most `capacity` frames:
// when the sink falls that far behind, push() waits for room, so no frame is ever
// dropped and memory stays bounded. Frame buffers go round (spareFrame() hands back one
// the sink is done with), so a long recording allocates nothing per frame.
// Used from one producing thread; the sink sees only the writer thread.
class FrameWriterThread {
public:
    FrameWriterThread(std::unique_ptr<FrameSink> sink, size_t capacity);
    ~FrameWriterThread();

    // A buffer to read the next frame into (its contents are stale).
    ofPixels spareFrame();
    // Queues frame; false once the sink has failed (the frame is dropped then).
    bool push(ofPixels frame);
    // Waits until every queued frame is written, then finishes the sink; false with the
    // sink's first error otherwise (the sink has then removed what it wrote).
    bool finish(std::string& error);
    // Drops the frames still queued and ends as a failed write does: the sink removes
    // what it wrote.
    void abandon();

private:
    void run();

    std::unique_ptr<FrameSink> sink;
    const size_t capacity;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<ofPixels> queued;
    std::vector<ofPixels> spares;
    bool closing = false;
    bool failed = false;
    std::string error;
    std::thread writer;
};
