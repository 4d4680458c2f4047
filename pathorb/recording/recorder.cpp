#include "recording/recorder.h"

namespace {

// Frames waiting for the sink at most: about a second of video at 1000 x 960, 2.9 MB
// each, enough to ride out the encoder's uneven pace.
constexpr size_t kQueuedFrames = 32;

}  // namespace

void Recorder::start(const RecordTarget& target, double framesPerSecond) {
    writer = std::make_unique<FrameWriterThread>(openRecordSink(target, framesPerSecond), kQueuedFrames);
    taken = 0;
}

bool Recorder::takeFrame(int copies) {
    if (!writer || copies < 1) return writer != nullptr;
    ofPixels frame = writer->spareFrame();
    ofReadFramePixels(frame);
    for (int copy = 1; copy < copies; ++copy) {
        if (!writer->push(frame)) return false;
        ++taken;
    }
    if (!writer->push(std::move(frame))) return false;
    ++taken;
    return true;
}

void Recorder::abandon() {
    if (!writer) return;
    writer->abandon();
    writer.reset();
}

bool Recorder::stop(std::string& error) {
    if (!writer) {
        error = "not recording";
        return false;
    }
    const bool finished = writer->finish(error);
    writer.reset();
    return finished;
}
