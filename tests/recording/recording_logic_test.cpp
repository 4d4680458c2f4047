// Recording's logic without a window: the writer thread's order, bound and failures, and
// the option values.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recording/frameWriterThread.h"
#include "recording/offscreenRecording.h"

namespace {

// Holds every write until released, and records the frames' first bytes in order.
class GatedSink : public FrameSink {
public:
    bool write(const ofPixels& frame, std::string& error) override {
        std::unique_lock<std::mutex> guard(lock);
        open.wait(guard, [this] { return released; });
        if (failAt >= 0 && static_cast<int>(record->written.size()) == failAt) {
            error = "disk full";
            return false;
        }
        record->written.push_back(frame.rgb.at(0));
        return true;
    }
    bool finish(std::string&) override {
        record->finished = true;
        return true;
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        open.notify_all();
    }

    std::mutex lock;
    std::condition_variable open;
    bool released = false;
    int failAt = -1;
    // What the sink saw, kept by the test too: the writer destroys the sink when it
    // finishes.
    struct Record {
        std::vector<unsigned char> written;
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();
};

ofPixels frameMarked(unsigned char mark) {
    ofPixels frame;
    frame.width = 1;
    frame.height = 1;
    frame.rgb = {mark, 0, 0};
    return frame;
}

TEST(FrameWriterThread, WritesEveryFrameInOrderAndWaitsForRoomWhenFull) {
    auto owned = std::make_unique<GatedSink>();
    GatedSink& sink = *owned;
    const auto record = sink.record;
    FrameWriterThread writer(std::move(owned), 2);
    // The sink holds the first frame; two more fill the queue; the fourth must wait.
    for (unsigned char mark = 0; mark < 3; ++mark) ASSERT_TRUE(writer.push(frameMarked(mark)));
    std::atomic<bool> fourthQueued{false};
    std::thread producer([&] {
        writer.push(frameMarked(3));
        fourthQueued = true;
    });
    // Give the producer every chance to get past a missing bound before looking.
    for (int i = 0; i < 100 && !fourthQueued; ++i) std::this_thread::yield();
    EXPECT_FALSE(fourthQueued);
    sink.release();
    producer.join();
    EXPECT_TRUE(fourthQueued);
    std::string error;
    EXPECT_TRUE(writer.finish(error)) << error;
    EXPECT_EQ(record->written, (std::vector<unsigned char>{0, 1, 2, 3}));
}

TEST(FrameWriterThread, AFailedWriteRefusesLaterFramesAndIsReportedAtTheEnd) {
    auto owned = std::make_unique<GatedSink>();
    GatedSink& sink = *owned;
    const auto record = sink.record;
    sink.failAt = 1;
    sink.release();
    FrameWriterThread writer(std::move(owned), 4);
    EXPECT_TRUE(writer.push(frameMarked(0)));
    bool refused = false;
    for (int i = 1; i < 50 && !refused; ++i) refused = !writer.push(frameMarked(static_cast<unsigned char>(i)));
    EXPECT_TRUE(refused);
    std::string error;
    EXPECT_FALSE(writer.finish(error));
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(record->written, (std::vector<unsigned char>{0}));
    EXPECT_FALSE(record->finished);
}

TEST(RecordOptions, Values) {
    int frames = 0;
    EXPECT_TRUE(parseFrameCount("1", frames));
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(parseFrameCount("1000000", frames));
    for (const char* bad : {"0", "-3", "+3", " 3", "3x", "", "1000001", "99999999999999999999"}) {
        EXPECT_FALSE(parseFrameCount(bad, frames)) << bad;
    }
    double rate = 0;
    EXPECT_TRUE(parseFrameRate("29.97", rate));
    EXPECT_DOUBLE_EQ(rate, 29.97);
    for (const char* bad : {"0", "-1", "nan", "inf", "1001", "", "30fps"})
        EXPECT_FALSE(parseFrameRate(bad, rate)) << bad;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(parseFrameSize("321x200", width, height));
    EXPECT_EQ(width, 321);
    EXPECT_EQ(height, 200);
    for (const char* bad : {"15x200", "200x8193", "200", "200x", "x200", "200X100", "2 00x100", "200x100x3"}) {
        EXPECT_FALSE(parseFrameSize(bad, width, height)) << bad;
    }
}

}  // namespace
