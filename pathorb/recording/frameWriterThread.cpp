/*
 * Passes frames from a producer to a writer thread through a bounded queue, with used buffers
 * going back through `spares`. One mutex guards the shared state, and one condition variable
 * signals both room and work. A failed write or abandon() sets `failed`, which turns later pushes
 * away and makes finish() discard the output.
 */
#include "recording/frameWriterThread.h"

#include <utility>

// A capacity of 0 would leave push() waiting forever, so it becomes 1.
FrameWriterThread::FrameWriterThread(std::unique_ptr<FrameSink> sink, size_t capacity)
    : sink(std::move(sink)), capacity(capacity < 1 ? 1 : capacity), writer(&FrameWriterThread::run, this) {}

FrameWriterThread::~FrameWriterThread() {
    std::string ignored;
    finish(ignored);
}

ofPixels FrameWriterThread::spareFrame() {
    std::lock_guard<std::mutex> guard(lock);
    if (spares.empty()) return {};
    ofPixels frame = std::move(spares.back());
    spares.pop_back();
    return frame;
}

bool FrameWriterThread::push(ofPixels frame) {
    std::unique_lock<std::mutex> guard(lock);
    // Waking on `failed` too frees a producer blocked on a full queue.
    changed.wait(guard, [this] { return queued.size() < capacity || failed; });
    if (failed) return false;
    queued.push_back(std::move(frame));
    changed.notify_all();
    return true;
}

bool FrameWriterThread::finish(std::string& firstError) {
    {
        std::lock_guard<std::mutex> guard(lock);
        closing = true;
        changed.notify_all();
    }
    // After the join, `failed` and `error` need no lock; a repeated call skips both steps and
    // returns the same result.
    if (writer.joinable()) writer.join();
    if (sink) {
        if (failed) {
            sink->discard();
        } else {
            failed = !sink->finish(error);
        }
        sink.reset();
    }
    firstError = error;
    return !failed;
}

void FrameWriterThread::abandon() {
    {
        std::lock_guard<std::mutex> guard(lock);
        failed = true;
        queued.clear();
        changed.notify_all();
    }
    std::string ignored;
    finish(ignored);
}

void FrameWriterThread::run() {
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
        changed.wait(guard, [this] { return !queued.empty() || closing; });
        // `closing` alone does not end the loop: queued frames are written first.
        if (queued.empty() || failed) return;
        ofPixels frame = std::move(queued.front());
        queued.pop_front();
        // Room for the producer at once, not only once this frame is written.
        changed.notify_all();
        // The slow write runs unlocked, so the producer can keep queueing.
        guard.unlock();
        std::string writeError;
        const bool written = sink->write(frame, writeError);
        guard.lock();
        spares.push_back(std::move(frame));
        if (!written) {
            failed = true;
            error = writeError;
            queued.clear();
            changed.notify_all();
            return;
        }
        changed.notify_all();
    }
}
