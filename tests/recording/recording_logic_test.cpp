// Recording's logic without a window: the writer thread's order, bound and failures, the
// option values, the checks that tell a whole video from a broken one, the program's PNG
// mark and its frame names.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recording/frameWriterThread.h"
#include "recording/offscreenRecording.h"
#include "recording/pngFile.h"
#include "recording/pngFolderSink.h"
#include "recording/videoCheck.h"

namespace {

// Holds every write until released, and records the frames' first bytes in order.
class GatedSink : public FrameSink {
public:
    bool write(const ofPixels& frame, std::string& error) override {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is tested before sleeping, so a release() that came before the first write
        // is not lost. While waiting, the mutex is given up, which lets release() take it.
        open.wait(guard, [this] { return released; });
        // failAt is compared with the number of frames already written, so 1 lets one frame
        // through and fails the second. A failed frame is not added, so the count stays put and
        // later writes would fail too. The default -1 turns this off.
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
    void discard() override { record->discarded = true; }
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
        // Filled under the sink's lock but read by the tests without it, so read it only after the
        // writer's finish() has returned.
        std::vector<unsigned char> written;
        std::atomic<bool> finished{false};
        std::atomic<bool> discarded{false};
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();
};

// The mark goes into the first byte of a single RGB pixel, the byte GatedSink records, so the
// written list shows which frames arrived and in what order.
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
    // Both the reference and this shared pointer must be taken before the sink is moved into the
    // writer. The reference serves only until the writer finishes; the record outlives the sink.
    const auto record = sink.record;
    FrameWriterThread writer(std::move(owned), 2);
    // The sink holds the first frame; two more fill the queue; the fourth must wait.
    for (unsigned char mark = 0; mark < 3; ++mark) ASSERT_TRUE(writer.push(frameMarked(mark)));
    // Atomic because the producer thread sets it while this thread polls it. With the gate closed
    // no room can appear, so a correct writer cannot fail the check below through unlucky timing.
    std::atomic<bool> fourthQueued{false};
    std::thread producer([&] {
        writer.push(frameMarked(3));
        fourthQueued = true;
    });
    // Give the producer every chance to get past a missing bound before looking.
    for (int i = 0; i < 100 && !fourthQueued; ++i) std::this_thread::yield();
    EXPECT_FALSE(fourthQueued);
    // Must come before join(): the producer is waiting for room that appears only once the sink
    // lets the first frame go.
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
    // Set before the writer exists, because write() reads failAt on the writer's thread and this
    // assignment takes no lock.
    sink.failAt = 1;
    sink.release();
    FrameWriterThread writer(std::move(owned), 4);
    EXPECT_TRUE(writer.push(frameMarked(0)));
    bool refused = false;
    // The write fails on another thread, so which push is the first to be refused varies from run
    // to run. The loop therefore accepts any refusal within 49 pushes, far more than the queue of
    // 4 can hold.
    for (int i = 1; i < 50 && !refused; ++i) refused = !writer.push(frameMarked(static_cast<unsigned char>(i)));
    EXPECT_TRUE(refused);
    std::string error;
    EXPECT_FALSE(writer.finish(error));
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(record->written, (std::vector<unsigned char>{0}));
    EXPECT_FALSE(record->finished);
    // What was written goes.
    EXPECT_TRUE(record->discarded);
}

TEST(RecordOptions, Values) {
    int frames = 0;
    EXPECT_TRUE(parseFrameCount("1", frames));
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(parseFrameCount("1000000", frames));
    // Covers both sides of the range 1 to 1000000, signs, blanks, trailing text, and a number too
    // large for 64 bits, which must be refused and not wrapped or clamped.
    for (const char* bad : {"0", "-3", "+3", " 3", "3x", "", "1000001", "99999999999999999999"}) {
        EXPECT_FALSE(parseFrameCount(bad, frames)) << bad;
    }
    double rate = 0;
    EXPECT_TRUE(parseFrameRate("29.97", rate));
    EXPECT_DOUBLE_EQ(rate, 29.97);
    // "nan" and "inf" are spellings the standard number parsers accept, and nan compares false
    // with any bound, so a plain range test could let it through.
    for (const char* bad : {"0", "-1", "nan", "inf", "1001", "", "30fps"})
        EXPECT_FALSE(parseFrameRate(bad, rate)) << bad;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(parseFrameSize("321x200", width, height));
    EXPECT_EQ(width, 321);
    EXPECT_EQ(height, 200);
    // 15 and 8193 are just outside what is accepted for a side; the others break the form: a
    // missing side, a capital X, an inner blank, a third number.
    for (const char* bad : {"15x200", "200x8193", "200", "200x", "x200", "200X100", "2 00x100", "200x100x3"}) {
        EXPECT_FALSE(parseFrameSize(bad, width, height)) << bad;
    }
}

using Bytes = std::string;

// Built from a list of four chars, so zero bytes are kept: 512 becomes 00 00 02 00.
Bytes bigEndian32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The size field counts its own four bytes and the type's four, so a payload of "xxxx" gives a box
// of size 12.
Bytes box(const std::string& type, const Bytes& payload) {
    return bigEndian32(static_cast<uint32_t>(payload.size() + 8)) + type + payload;
}

// An MP4's skeleton as the encoder writes it: ftyp, moov (one track of `samples` samples
// in one chunk at chunkOffset), mdat.
Bytes mp4(uint32_t samples, uint32_t chunkOffset, size_t mdatBytes) {
    const Bytes stsz = box("stsz", Bytes(4, '\0') + bigEndian32(0) + bigEndian32(samples));
    const Bytes stco = box("stco", Bytes(4, '\0') + bigEndian32(1) + bigEndian32(chunkOffset));
    const Bytes moov = box("moov", box("trak", box("mdia", box("minf", box("stbl", stsz + stco)))));
    return box("ftyp", "isom" + bigEndian32(512)) + moov + box("mdat", Bytes(mdatBytes, 'x'));
}

// A GIF of `images` 1x1 images, each with a graphic control extension.
Bytes gif(int images) {
    // The explicit lengths matter: without them each literal would end at its first zero byte.
    Bytes bytes = "GIF89a" + Bytes("\x01\x00\x01\x00\x80\x00\x00", 7) + Bytes(6, '\0');
    for (int i = 0; i < images; ++i) {
        bytes += Bytes("\x21\xf9\x04\x00\x03\x00\x00\x00", 8);
        bytes += Bytes("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        bytes += Bytes("\x02\x02\x44\x01\x00", 5);
    }
    return bytes + "\x3b";
}

std::string fileHolding(const Bytes& bytes) {
    const std::string path = testing::TempDir() + "video-check-" + std::to_string(std::rand());
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned. Callers remove the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(VideoCheck, TellsWholeVideosFromBrokenOnes) {
    // 204 bytes: ftyp 16, moov 80, mdat 108. Offset 40 lies within them, while the 100000 used
    // below does not. Cutting 10 bytes leaves mdat claiming to end at 204 in a file of 194.
    const Bytes whole = mp4(3, 40, 100);
    struct Case {
        const char* name;
        Bytes bytes;
        bool mp4;
        int frames;
        const char* problem;  // "" for a whole file
    };
    const std::vector<Case> cases = {
        {"whole mp4", whole, true, 3, ""},
        {"mp4 cut short", whole.substr(0, whole.size() - 10), true, 3, "the file ends inside a box"},
        {"mp4 without its index", box("ftyp", "isom") + box("mdat", "xxxx"), true, 3, "no index"},
        {"mp4 with other frames", whole, true, 4, "holds 3 frames of 4"},
        {"mp4 pointing past its end", mp4(3, 100000, 10), true, 3, "past the end"},
        {"empty mp4", "", true, 3, "it is empty"},
        {"whole gif", gif(2), false, 2, ""},
        {"gif without its trailer", gif(2).substr(0, gif(2).size() - 1), false, 2, "before its trailer"},
        {"gif cut inside an image", gif(2).substr(0, gif(2).size() - 4), false, 2, "before its trailer"},
        {"gif with other frames", gif(2), false, 3, "holds 2 frames of 3"},
        {"not a gif", "GIF87", false, 1, "no GIF header"},
    };
    for (const Case& c : cases) {
        const std::string path = fileHolding(c.bytes);
        const std::string problem = c.mp4 ? mp4Problem(path, c.frames) : gifProblem(path, c.frames);
        // Whole files need an exact comparison, since searching for "" succeeds in any text. For
        // broken files a fragment is enough, so the rest of the message may change.
        if (std::string(c.problem).empty()) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
        std::remove(path.c_str());
    }
}

TEST(ProgramPng, OnlyThePngsTheProgramWroteCarryItsMark) {
    ofPixels picture;
    picture.width = 2;
    picture.height = 2;
    // Two by two pixels of three bytes each.
    picture.rgb.assign(12, 200);
    const std::string ours = testing::TempDir() + "ours.png";
    std::string error;
    ASSERT_TRUE(writePngFile(ours, picture, error)) << error;
    EXPECT_TRUE(isProgramPng(ours));
    // The same bytes without the mark's text: another program's PNG.
    std::ifstream in(ours, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t mark = bytes.find("pathorb");
    // Stops here if the mark is absent, as the index below would then be out of range.
    ASSERT_NE(mark, std::string::npos);
    bytes[mark] = 'P';
    const std::string unmarked = fileHolding(bytes);
    EXPECT_FALSE(isProgramPng(unmarked));
    const std::string table = fileHolding("1,2,3\n");
    EXPECT_FALSE(isProgramPng(table));
    // A directory and a missing path must simply give false.
    EXPECT_FALSE(isProgramPng(testing::TempDir()));
    EXPECT_FALSE(isProgramPng(testing::TempDir() + "missing.png"));
    for (const std::string& path : {ours, unmarked, table}) std::remove(path.c_str());
}

TEST(PngFolderSink, FrameNames) {
    EXPECT_EQ(PngFolderSink::fileName(7), "frame-000007.png");
    // Six digits are the minimum, not a fixed width, so frames past 999999 are still recognised.
    for (const char* name : {"frame-000000.png", "frame-1234567.png"}) EXPECT_TRUE(PngFolderSink::isFrameName(name));
    // The whole name must match, including case: too few digits, or anything before or after the
    // pattern, rules it out.
    for (const char* name : {"frame-7.png", "frame-000001.png.bak", "frame-00000a.png", "notes.txt", "frame-000001.PNG",
                             "xframe-000001.png"}) {
        EXPECT_FALSE(PngFolderSink::isFrameName(name)) << name;
    }
}

}  // namespace
