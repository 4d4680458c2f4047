// The outside clock's plain parts, without JACK: timecode and its drop-frame count, the
// free-wheel rule, JACK's position as seconds, LTC decoded from libltc's own encoding
// (forward, reverse, a jump; 24, 25, 29.97 drop-frame and 30 frames a second), MTC
// assembled from quarter frames and full frames, and the transport following a reading.
#include <gtest/gtest.h>
#include <ltc.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "clockSource/clockSettings.h"
#include "clockSource/freeWheel.h"
#include "clockSource/jackTransportSource.h"
#include "clockSource/ltcReader.h"
#include "clockSource/mtcReader.h"
#include "clockSource/timecode.h"
#include "player/playerState.h"
#include "player/transport.h"
#include "point_tables.h"

namespace {

constexpr TimecodeRate k24{24, false};
constexpr TimecodeRate k25{25, false};
constexpr TimecodeRate k30{30, false};
constexpr TimecodeRate kDropFrame{30, true};

struct TimecodeCase {
    Timecode timecode;
    TimecodeRate rate;
    long long frames;
};

TEST(Timecode, CountsFramesAndDropFrameLeavesOutTwoNumbersAMinuteButEachTenth) {
    const TimecodeCase cases[] = {
        {{1, 0, 0, 0}, k25, 90000},         {{0, 0, 1, 12}, k24, 36},
        {{0, 0, 1, 29}, k30, 59},           {{0, 0, 59, 29}, kDropFrame, 1799},
        {{0, 1, 0, 2}, kDropFrame, 1800},   {{0, 2, 0, 2}, kDropFrame, 3598},
        {{0, 10, 0, 0}, kDropFrame, 17982}, {{0, 10, 0, 2}, kDropFrame, 17984},
        {{1, 0, 0, 0}, kDropFrame, 107892}, {{23, 59, 59, 29}, kDropFrame, 2589407},
    };
    for (const TimecodeCase& c : cases) {
        SCOPED_TRACE(timecodeText(c.timecode, c.rate));
        EXPECT_EQ(frameCountOf(c.timecode, c.rate), c.frames);
        EXPECT_EQ(timecodeOfFrameCount(c.frames, c.rate), c.timecode);
        EXPECT_DOUBLE_EQ(secondsOfTimecode(c.timecode, c.rate), c.frames / c.rate.realFramesPerSecond());
        EXPECT_EQ(timecodeAtSeconds(secondsOfTimecode(c.timecode, c.rate), c.rate), c.timecode);
    }
    // An hour of drop-frame is an hour of real time to within 4 ms.
    EXPECT_NEAR(secondsOfTimecode({1, 0, 0, 0}, kDropFrame), 3600.0, 0.004);
}

TEST(Timecode, EveryFrameOfAnHourComesBackThroughItsTimecode) {
    for (const TimecodeRate rate : {k24, k25, k30, kDropFrame}) {
        long long previous = -1;
        for (long long count = 0; count < 108000; count += 7) {
            const Timecode timecode = timecodeOfFrameCount(count, rate);
            ASSERT_EQ(frameCountOf(timecode, rate), count) << timecodeText(timecode, rate);
            ASSERT_GT(count, previous);
            previous = count;
            if (rate.dropFrame && timecode.seconds == 0 && timecode.minutes % 10 != 0) {
                ASSERT_GE(timecode.frames, 2) << timecodeText(timecode, rate);
            }
        }
    }
}

TEST(Timecode, ParsesItsTextAndRefusesAnythingElse) {
    EXPECT_EQ(parseTimecode("01:00:00:00"), (Timecode{1, 0, 0, 0}));
    EXPECT_EQ(parseTimecode("00:10:00;02"), (Timecode{0, 10, 0, 2}));
    EXPECT_EQ(parseTimecode("23:59:59.29"), (Timecode{23, 59, 59, 29}));
    for (const char* wrong : {"", "1:0:0", "24:00:00:00", "00:60:00:00", "00:00:60:00", "00:00:00:30", "00:00:00:00x",
                              "00-00-00-00", "-1:00:00:00"}) {
        EXPECT_FALSE(parseTimecode(wrong)) << wrong;
    }
    EXPECT_EQ(timecodeText({1, 2, 3, 4}, k25), "01:02:03:04");
    EXPECT_EQ(timecodeText({1, 2, 3, 4}, kDropFrame), "01:02:03;04");
}

struct FollowCase {
    const char* what;
    double ageSeconds;
    double speed;
    FollowState state;
    double seconds;  // from a reading of 10 s
};

TEST(FreeWheel, LockedThenRunsOnAtTheLastSpeedThenHolds) {
    FollowLimits limits;
    limits.lockedSeconds = 0.1;
    limits.freeWheelSeconds = 1.0;
    const FollowCase cases[] = {
        {"fresh", 0.0, 1.0, FollowState::locked, 10.0},
        {"within the lock", 0.05, 1.0, FollowState::locked, 10.05},
        {"in reverse", 0.05, -1.0, FollowState::locked, 9.95},
        {"stopped", 0.05, 0.0, FollowState::locked, 10.0},
        {"free-wheeling", 0.5, 1.0, FollowState::freeWheel, 10.5},
        {"free-wheeling back", 0.5, -1.0, FollowState::freeWheel, 9.5},
        {"free-wheeling at twice the speed", 0.5, 2.0, FollowState::freeWheel, 11.0},
        {"held after the free-wheel", 5.0, 1.0, FollowState::lost, 11.1},
        {"held back", 5.0, -1.0, FollowState::lost, 8.9},
        {"a stopped source lost", 0.5, 0.0, FollowState::lost, 10.0},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        SourceReading reading;
        reading.seconds = 10.0;
        reading.speed = c.speed;
        reading.atMicros = 1000000;
        const auto followed = followAt(reading, 1000000 + std::llround(c.ageSeconds * 1e6), limits);
        ASSERT_TRUE(followed);
        EXPECT_EQ(followed->state, c.state);
        EXPECT_NEAR(followed->seconds, c.seconds, 1e-9);
        EXPECT_EQ(followed->speed != 0.0, c.state != FollowState::lost && c.speed != 0.0);
    }
    EXPECT_FALSE(followAt(std::nullopt, 0, limits));
}

TEST(ClockSettings, TheOffsetIsTheClocksZeroAndTheDelayIsMadeUpAtTheSourcesSpeed) {
    ClockSettings settings;
    settings.offset = {1, 0, 0, 0};
    EXPECT_DOUBLE_EQ(clockSecondsOf(settings, 3601.5, 1.0, k25), 1.5);
    // The offset's frames count at the source's rate; drop-frame's hour is a hair short.
    settings.offset = {1, 0, 0, 12};
    EXPECT_DOUBLE_EQ(clockSecondsOf(settings, 3601.5, 1.0, k24), 1.0);
    settings.offset = {1, 0, 0, 0};
    EXPECT_NEAR(clockSecondsOf(settings, 3600.0, 1.0, kDropFrame), 0.0036, 1e-4);
    // A signal 40 ms late: the clock is 40 ms on from it forward, back from it in reverse,
    // and where it is when it stands.
    settings.delayMillis = 40.0;
    EXPECT_DOUBLE_EQ(clockSecondsOf(settings, 3601.5, 1.0, k25), 1.54);
    EXPECT_DOUBLE_EQ(clockSecondsOf(settings, 3601.5, -1.0, k25), 1.46);
    EXPECT_DOUBLE_EQ(clockSecondsOf(settings, 3601.5, 0.0, k25), 1.5);
}

TEST(JackTransport, TheFrameOverTheRateIsTheClockAndRollingIsItsSpeed) {
    const SourceReading rolling = transportReading(96000, 48000, true, 7);
    EXPECT_DOUBLE_EQ(rolling.seconds, 2.0);
    EXPECT_EQ(rolling.speed, 1.0);
    EXPECT_EQ(rolling.atMicros, 7);
    EXPECT_EQ(transportReading(96000, 48000, false, 7).speed, 0.0);
    EXPECT_EQ(transportReading(96000, 0, true, 7).seconds, 0.0);
}

// LTC as libltc's encoder writes it, frame after frame, at 48 kHz.
class LtcSignal {
public:
    LtcSignal(double fps, bool dropFrame, Timecode start) : dropFrame(dropFrame) {
        const LTC_TV_STANDARD standard = fps == 25 ? LTC_TV_625_50 : (fps == 24 ? LTC_TV_FILM_24 : LTC_TV_525_60);
        encoder = ltc_encoder_create(kSampleRate, fps, standard, 0);
        buffer.resize(ltc_encoder_get_buffersize(encoder));
        jump(start);
    }
    ~LtcSignal() { ltc_encoder_free(encoder); }
    void jump(Timecode to) {
        SMPTETimecode smpte{};
        std::strcpy(smpte.timezone, "+0000");
        smpte.hours = static_cast<unsigned char>(to.hours);
        smpte.mins = static_cast<unsigned char>(to.minutes);
        smpte.secs = static_cast<unsigned char>(to.seconds);
        smpte.frame = static_cast<unsigned char>(to.frames);
        ltc_encoder_set_timecode(encoder, &smpte);
        LTCFrame frame{};
        ltc_encoder_get_frame(encoder, &frame);
        frame.dfbit = dropFrame ? 1 : 0;
        ltc_encoder_set_frame(encoder, &frame);
    }
    // The samples of the next frame (reverse: played backward, and the frame before next).
    std::vector<float> frame(bool reverse = false) {
        if (reverse) {
            ltc_encoder_encode_reversed_frame(encoder);
        } else {
            ltc_encoder_encode_frame(encoder);
        }
        const int count = ltc_encoder_copy_buffer(encoder, buffer.data());
        std::vector<float> samples(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) samples[i] = (buffer[i] - 128) / 127.0f;
        if (reverse) {
            ltc_encoder_dec_timecode(encoder);
        } else {
            ltc_encoder_inc_timecode(encoder);
        }
        return samples;
    }
    static constexpr double kSampleRate = 48000.0;

private:
    LTCEncoder* encoder = nullptr;
    std::vector<ltcsnd_sample_t> buffer;
    bool dropFrame;
};

// Frames fed to the reader; the readings decoded, in order.
std::vector<SourceReading> readFrames(LtcReader& reader, LtcSignal& signal, int frames, bool reverse = false) {
    std::vector<SourceReading> readings;
    for (int i = 0; i < frames; ++i) {
        const std::vector<float> samples = signal.frame(reverse);
        if (auto reading = reader.write(samples.data(), samples.size(), 0)) readings.push_back(*reading);
    }
    return readings;
}

struct LtcCase {
    double fps;
    TimecodeRate rate;
    Timecode start;
};

TEST(Ltc, DecodesEachRateForwardAndBackAndFollowsAJump) {
    const LtcCase cases[] = {
        {24, k24, {1, 0, 0, 0}},
        {25, k25, {1, 0, 0, 0}},
        {29.97, kDropFrame, {0, 0, 59, 20}},  // across a minute's dropped numbers
        {30, k30, {10, 0, 0, 0}},
    };
    for (const LtcCase& c : cases) {
        SCOPED_TRACE(timecodeRateName(c.rate));
        LtcSignal signal(c.fps, c.rate.dropFrame, c.start);
        LtcReader reader(LtcSignal::kSampleRate);
        const std::vector<SourceReading> forward = readFrames(reader, signal, 30);
        ASSERT_GE(forward.size(), 25u);
        const double frame = 1.0 / c.rate.realFramesPerSecond();
        for (std::size_t i = 1; i < forward.size(); ++i) {
            ASSERT_TRUE(forward[i].timecode);
            EXPECT_EQ(forward[i].rate, c.rate);
            EXPECT_NEAR(forward[i].speed, 1.0, 0.01);
            // Each frame one on from the last; the reading is at the frame's end.
            EXPECT_NEAR(forward[i].seconds - forward[i - 1].seconds, frame, 1e-9);
            EXPECT_NEAR(forward[i].seconds, secondsOfTimecode(*forward[i].timecode, c.rate) + frame, 1e-9);
        }
        if (c.rate.dropFrame) {
            const auto minute = std::find_if(forward.begin(), forward.end(), [](const SourceReading& reading) {
                return reading.timecode->minutes == 1;
            });
            ASSERT_NE(minute, forward.end());
            EXPECT_EQ(*minute->timecode, (Timecode{0, 1, 0, 2}));
        }
        // A jump back, then forward, is the next frame's timecode.
        for (const Timecode to : {Timecode{0, 0, 10, 0}, Timecode{2, 30, 0, 4}}) {
            signal.jump(to);
            const std::vector<SourceReading> jumped = readFrames(reader, signal, 4);
            ASSERT_FALSE(jumped.empty());
            EXPECT_LE(frameCountOf(*jumped.back().timecode, c.rate) - frameCountOf(to, c.rate), 3);
            EXPECT_GE(frameCountOf(*jumped.back().timecode, c.rate) - frameCountOf(to, c.rate), 1);
        }
        // In reverse: frames count down, the speed is -1, the reading at the frame's start.
        const std::vector<SourceReading> reverse = readFrames(reader, signal, 20, true);
        ASSERT_GE(reverse.size(), 15u);
        for (std::size_t i = 2; i < reverse.size(); ++i) {
            EXPECT_NEAR(reverse[i].speed, -1.0, 0.01);
            EXPECT_NEAR(reverse[i - 1].seconds - reverse[i].seconds, frame, 1e-9);
            EXPECT_NEAR(reverse[i].seconds, secondsOfTimecode(*reverse[i].timecode, c.rate), 1e-9);
        }
    }
}

TEST(Ltc, TheRateComesFromTheFramesLengthAndNumber) {
    EXPECT_EQ(ltcRateOf(2000, 48000, 0, false), k24);
    EXPECT_EQ(ltcRateOf(1920, 48000, 0, false), k25);
    EXPECT_EQ(ltcRateOf(1600, 48000, 0, false), k30);
    EXPECT_EQ(ltcRateOf(1601.6, 48000, 0, true), kDropFrame);
    // A frame number the nearest rate does not count goes to one that does.
    EXPECT_EQ(ltcRateOf(1920, 48000, 27, false), k30);
    // A late frame: its reading is back where its end was.
    const SourceReading reading = ltcFrameReading({0, 0, 1, 0}, k25, false, 1920, 48000, 4800, 1000000);
    EXPECT_EQ(reading.atMicros, 900000);
    EXPECT_DOUBLE_EQ(reading.seconds, 1.04);
}

// The quarter frame of piece (0 to 7) of a timecode at an MTC rate code.
std::vector<uint8_t> quarterFrame(int piece, const Timecode& t, int rateCode) {
    const int values[8] = {t.frames & 0xF,  t.frames >> 4,  t.seconds & 0xF, t.seconds >> 4,
                           t.minutes & 0xF, t.minutes >> 4, t.hours & 0xF,   ((t.hours >> 4) & 1) | rateCode << 1};
    return {0xF1, static_cast<uint8_t>(piece << 4 | values[piece])};
}

std::optional<SourceReading> feedPieces(MtcReader& reader, const std::vector<int>& pieces, const Timecode& t,
                                        int rateCode, int64_t atMicros = 0) {
    std::optional<SourceReading> last;
    for (const int piece : pieces) {
        const std::vector<uint8_t> message = quarterFrame(piece, t, rateCode);
        last = reader.take(message.data(), message.size(), atMicros);
        if (last) return last;
    }
    return last;
}

struct MtcRateCase {
    int code;
    TimecodeRate rate;
};

TEST(Mtc, ASetOfQuarterFramesInEitherOrderIsAReadingAtItsLastPiece) {
    const MtcRateCase rates[] = {{0, k24}, {1, k25}, {2, kDropFrame}, {3, k30}};
    const Timecode t{17, 2, 3, 4};
    for (const MtcRateCase& c : rates) {
        SCOPED_TRACE(timecodeRateName(c.rate));
        MtcReader reader;
        // Forward: nothing until piece 7 ends the set; then seven quarters into the frame.
        EXPECT_FALSE(feedPieces(reader, {0, 1, 2, 3, 4, 5, 6}, t, c.code));
        const auto forward = feedPieces(reader, {7}, t, c.code, 5);
        ASSERT_TRUE(forward);
        EXPECT_EQ(*forward->timecode, t);
        EXPECT_EQ(forward->rate, c.rate);
        EXPECT_EQ(forward->speed, 1.0);
        EXPECT_EQ(forward->atMicros, 5);
        EXPECT_NEAR(forward->seconds, secondsOfTimecode(t, c.rate) + 1.75 / c.rate.realFramesPerSecond(), 1e-9);
        // Reverse: pieces 7 down to 0; the set is read at piece 0, the frame's start.
        MtcReader back;
        const auto reverse = feedPieces(back, {6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0}, t, c.code);
        ASSERT_TRUE(reverse);
        EXPECT_EQ(reverse->speed, -1.0);
        EXPECT_NEAR(reverse->seconds, secondsOfTimecode(t, c.rate), 1e-9);
    }
}

TEST(Mtc, APartSetOrOneOutOfOrderReadsNothingAndAFullFrameLocates) {
    const Timecode t{1, 0, 0, 0};
    MtcReader reader;
    // Joined mid-set: the first whole set is the next one.
    EXPECT_FALSE(feedPieces(reader, {5, 6, 7, 0, 1, 2, 3, 4, 5, 6}, t, 1));
    EXPECT_TRUE(feedPieces(reader, {7}, t, 1));
    // A piece skipped starts the set afresh.
    EXPECT_FALSE(feedPieces(reader, {0, 1, 2, 4, 5, 6, 7}, t, 1));
    // A full frame: that frame's start, held while no quarter frames run.
    MtcReader idle;
    const std::vector<uint8_t> full{0xF0, 0x7F, 0x7F, 0x01, 0x01, 2 << 5 | 1, 10, 0, 2, 0xF7};
    const auto located = idle.take(full.data(), full.size(), 0);
    ASSERT_TRUE(located);
    EXPECT_EQ(*located->timecode, (Timecode{1, 10, 0, 2}));
    EXPECT_EQ(located->rate, kDropFrame);
    EXPECT_EQ(located->speed, 0.0);
    EXPECT_DOUBLE_EQ(located->seconds, secondsOfTimecode({1, 10, 0, 2}, kDropFrame));
    // While they run, it moves on at their speed.
    const auto moving = reader.take(full.data(), full.size(), 100000);
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->speed, 1.0);
    const std::vector<uint8_t> other{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    EXPECT_FALSE(reader.take(other.data(), other.size(), 0));
}

struct RowCase {
    const char* what;
    LoopMode loop;
    std::optional<RowRange> range;
    double seconds;
    bool rolling;
    int row;
    const char* state;
};

TEST(FollowingTheOutsideClock, TheMainRowIsThePositionRulesOnTheClock) {
    const RowCase cases[] = {
        {"rolling", LoopMode::loop, std::nullopt, 2.35, true, 23, "playing"},
        {"stopped", LoopMode::loop, std::nullopt, 2.35, false, 23, "paused"},
        {"before its start", LoopMode::loop, std::nullopt, -1.0, true, 0, "playing"},
        {"looped round", LoopMode::loop, std::nullopt, 10.5, true, 5, "playing"},
        {"past the end once", LoopMode::once, std::nullopt, 10.5, true, 99, "ended"},
        {"on the way back", LoopMode::pingpong, std::nullopt, 10.4, true, 94, "playing"},
        {"within a range", LoopMode::loop, RowRange{10, 19}, 1.25, true, 12, "playing"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        VisualizerState visualizer = tableOfRows(100);
        visualizer.playbackFps = 10.0;
        PlayerState player;
        player.loop = c.loop;
        player.range = c.range;
        followOutsideClock(visualizer, player, {c.seconds, c.rolling}, 0);
        EXPECT_EQ(visualizer.currentRow, c.row);
        EXPECT_STREQ(playbackStateName(visualizer, player), c.state);
        EXPECT_NEAR(player.playClock.seconds(visualizer.playbackFps), c.seconds, 1e-9);
    }
}

TEST(FollowingTheOutsideClock, ThePlaybackStepAppliesTheReadingAndWithoutOneRunsOnItsOwn) {
    VisualizerState visualizer = tableOfRows(101);
    visualizer.playbackFps = 10.0;
    visualizer.animationStarted = true;
    PlayerState player;
    std::optional<OutsideClockReading> reading = OutsideClockReading{4.0, true};
    player.outsideClock.reading = [&reading](int64_t) { return reading; };
    player.outsideClock.following = [&reading] { return reading.has_value(); };
    // A seek gives way to the source at the next frame.
    seek(visualizer, player, 70);
    playerPlaybackStep(visualizer, player, 0, 1000);
    EXPECT_EQ(visualizer.currentRow, 40);
    reading = OutsideClockReading{1.0, true};
    playerPlaybackStep(visualizer, player, 0, 2000);
    EXPECT_EQ(visualizer.currentRow, 10);
    // The source gone: the transport plays on from there by its own clock.
    reading.reset();
    playerPlaybackStep(visualizer, player, 1000, 3000);
    EXPECT_EQ(visualizer.currentRow, 11);
    EXPECT_STREQ(playbackStateName(visualizer, player), "playing");
}

TEST(FollowingTheOutsideClock, PlayAndPauseAskASourceThatCanBeDrivenAndLeaveTheStateToIt) {
    VisualizerState visualizer = tableOfRows(100);
    visualizer.playbackFps = 10.0;
    PlayerState player;
    std::vector<bool> asked;
    bool drivable = true;
    player.outsideClock.roll = [&](bool rolling) {
        asked.push_back(rolling);
        return drivable;
    };
    pause(visualizer, player);
    EXPECT_FALSE(player.paused);
    play(visualizer, player);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    // A source that is only read (timecode) leaves play and pause the player's own.
    drivable = false;
    pause(visualizer, player);
    EXPECT_TRUE(player.paused);
    // Following a reading never drives the source back.
    asked.clear();
    followOutsideClock(visualizer, player, {1.0, false}, 0);
    followOutsideClock(visualizer, player, {1.0, true}, 0);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
