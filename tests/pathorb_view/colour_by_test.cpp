// Colour by value without a window: the colour map against its published colours, where a
// line carries a value into it, each row's values as the table grows and shrinks, and the
// command's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "player/dispatch.h"
#include "recording_replies.h"
#include "session.h"
#include "view/colourBy.h"
#include "view/viridis.h"

namespace {

// viridis at 0, 1/4, 1/2, 3/4 and 1 as its authors publish it.
struct Published {
    // The position in the colour map from 0 to 1; the channels beside it are bytes from 0 to 255.
    double fraction;
    int red, green, blue;
};
constexpr Published kPublished[] = {
    {0.0, 0x44, 0x01, 0x54},  {0.25, 0x3b, 0x52, 0x8b}, {0.5, 0x21, 0x91, 0x8c},
    {0.75, 0x5e, 0xc9, 0x62}, {1.0, 0xfd, 0xe7, 0x25},
};

TEST(Viridis, GivesThePublishedColoursAndClampsOutsideTheRange) {
    for (const Published& p : kPublished) {
        const ViridisColour colour = viridisColour(p.fraction);
        // The map returns channels from 0 to 1. Rounding to the nearest byte matters, as plain
        // truncation could come out one too low.
        EXPECT_EQ(std::lround(colour[0] * 255), p.red) << p.fraction;
        EXPECT_EQ(std::lround(colour[1] * 255), p.green) << p.fraction;
        EXPECT_EQ(std::lround(colour[2] * 255), p.blue) << p.fraction;
    }
    EXPECT_EQ(viridisColour(-3.0), viridisColour(0.0));
    EXPECT_EQ(viridisColour(7.0), viridisColour(1.0));
    // NaN fails every comparison, so it needs a result of its own: the colour of the low end.
    EXPECT_EQ(viridisColour(std::nan("")), viridisColour(0.0));
    // (15 - 10) / (20 - 10) = 0.5. A range of 3 to 3 would divide zero by zero, and gets the
    // middle instead.
    EXPECT_EQ(colourFraction(15, {10, 20}), 0.5);
    EXPECT_EQ(colourFraction(3, {3, 3}), 0.5) << "a range without width: the middle";
}

// A line's vertices carry their values' places in the range unclamped: GL interpolates
// them along the line, so a line from -5 to 15 over 0..10 must reach 5 (the middle of the
// map) at its middle, not at its first third as clamped ends (0 and 1) would put it.
// Values that are no number or infinite take the colour viridisColour gives them.
TEST(ColourMapCoordinate, RunsOnBeyondTheRangeAndTakesTheEndsForWhatIsNoNumber) {
    const std::pair<double, double> range{0, 10};
    const float low = colourMapCoordinate(-5, range);
    const float high = colourMapCoordinate(15, range);
    EXPECT_FLOAT_EQ((low + high) / 2, 0.5f);
    EXPECT_FLOAT_EQ(colourMapCoordinate(2.5, range), 0.25f);
    EXPECT_FLOAT_EQ(colourMapCoordinate(4, {4, 4}), 0.5f) << "a range without width: the middle";
    const struct {
        double value;
        double fraction;  // where viridisColour gives the same colour
    } kNoNumbers[] = {{std::nan(""), 0.0}, {INFINITY, 1.0}, {-INFINITY, 0.0}};
    for (const auto& c : kNoNumbers) {
        const float coordinate = colourMapCoordinate(c.value, range);
        EXPECT_TRUE(std::isfinite(coordinate)) << c.value;
        EXPECT_EQ(viridisColour(coordinate), viridisColour(c.fraction)) << c.value;
    }
}

// The rate of 10 rows a second is what turns distances into speeds when a test gives no times.
VisualizerState tableOf(const std::vector<PointRow>& rows) {
    VisualizerState state;
    state.pointTable = rows;
    state.rowCount = static_cast<int>(rows.size()) + 1;
    state.playbackFps = 10;
    return state;
}

TEST(RowValues, SpeedIsDistanceOverTimeAndFollowsTheTable) {
    // Steps of 3-4-5 (length 5), then of length 10.
    VisualizerState state = tableOf({{1, 0, 0, 0}, {2, 3, 4, 0}, {3, 6, 8, 0}, {4, 6, 8, 10}});
    RowValues values;
    values.follow(state, {}, ColourSource::speed);
    // Without times a row is one interval at the rate: 10 rows a second.
    EXPECT_EQ(std::vector<float>({values.at(0), values.at(1), values.at(2), values.at(3)}),
              std::vector<float>({50, 50, 50, 100}));
    EXPECT_EQ(values.span(), (std::pair<double, double>(50, 100)));
    // With times, over the time between the rows.
    const std::vector<double> times = {0, 0.5, 1.5, 2.0};
    // The number of rows stays the same here, so this counter is what marks the table as newly
    // loaded.
    state.tableLoads++;  // a load of the same rows with times
    values.follow(state, times, ColourSource::speed);
    // 5 / 0.5 = 10, 5 / 1 = 5 and 10 / 0.5 = 20; row 0 again copies row 1.
    EXPECT_EQ(std::vector<float>({values.at(0), values.at(1), values.at(2), values.at(3)}),
              std::vector<float>({10, 10, 5, 20}));
    // Rows appended add their values; rows dropped build them again.
    state.pointTable.push_back({5, 6, 8, 100});
    values.follow(state, {0, 0.5, 1.5, 2.0, 3.0}, ColourSource::speed);
    // The new row moves only in z, from 10 to 100 within one second. The low end of the span stays
    // 5, from row 2.
    EXPECT_EQ(values.at(4), 90.0f);
    EXPECT_EQ(values.span(), (std::pair<double, double>(5, 90)));
    state.pointTable.erase(state.pointTable.begin(), state.pointTable.begin() + 3);
    // Raised by the number of rows erased, so that follow can tell dropped rows from a table that
    // merely has fewer.
    state.rowsDropped += 3;
    values.follow(state, {2.0, 3.0}, ColourSource::speed);
    // This row had speed 20 while its predecessor was in the table. With that gone it is the first
    // row, and the span of 90 to 90 shows that the old 20 was not kept.
    EXPECT_EQ(values.at(0), 90.0f) << "the first row kept takes the second's speed";
    EXPECT_EQ(values.span(), (std::pair<double, double>(90, 90)));
}

// A gap row (state.h) has no value: the span is the points' alone, a gap first included.
TEST(RowValues, TheSpanPassesGapsBy) {
    VisualizerState state = tableOf({{1, 0, 0, 0}, {2, 5, 0, 0}, {3, -1, 0, 0}, {4, 9, 0, 0}});
    makeGapRow(state.pointTable[0]);
    makeGapRow(state.pointTable[3]);
    for (const ColourSource source : {ColourSource::x, ColourSource::speed}) {
        SCOPED_TRACE(colourSourceName(source));
        RowValues values;
        values.follow(state, {}, source);
        const auto [low, high] = values.span();
        EXPECT_FALSE(std::isnan(low) || std::isnan(high));
        if (source == ColourSource::x) {
            EXPECT_EQ(values.span(), (std::pair<double, double>(-1, 5)));
        }
    }
}

TEST(RowValues, EachSourceReadsItsValue) {
    const VisualizerState state = tableOf({{7, 1, -2, 3}, {8, 4, 5, -6}});
    const std::vector<double> times = {1.5, 2.5};
    struct Case {
        ColourSource source;
        float first, second;
    };
    // The row source gives the index counted from 0, not the 7 and 8 stored in each row's first
    // field.
    const Case cases[] = {{ColourSource::time, 1.5f, 2.5f},
                          {ColourSource::row, 0, 1},
                          {ColourSource::x, 1, 4},
                          {ColourSource::y, -2, 5},
                          {ColourSource::z, 3, -6}};
    for (const Case& c : cases) {
        // A new object for each source, so no values carry over from the case before.
        RowValues values;
        values.follow(state, times, c.source);
        EXPECT_EQ(values.at(0), c.first) << colourSourceName(c.source);
        EXPECT_EQ(values.at(1), c.second) << colourSourceName(c.source);
    }
}

TEST(ColourByCommand, SetsTheSourceAndRangeOrRefuses) {
    VisualizerState visualizer = tableOf({{1, 0, 0, 0}, {2, 2, 0, 0}, {3, 8, 0, 0}});
    RecordingReplies replies;
    Session session{visualizer, replies};
    // Sends one command through the real dispatcher and returns its reply by value, so the copy
    // outlives the next clear. Clearing the log first means that back() is this command's answer;
    // it also means that every command sent here must produce a reply.
    const auto send = [&](std::vector<std::string> words, std::vector<float> numbers = {}) {
        ofxOscMessage message;
        message.setAddress("/pathorb/view/colour-by");
        for (const std::string& word : words) message.addStringArg(word);
        for (const float number : numbers) message.addFloatArg(number);
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(message, context);
        return replies.log.back();
    };
    auto sent = send({"x"});
    EXPECT_EQ(sent.address, "/pathorb/done");
    // Without numbers the range comes from the table: x runs through 0, 2 and 8, so the reply
    // reports 0 and 8.
    EXPECT_EQ(sent.values, std::vector<ReplyValue>({std::string("view/colour-by"), std::string("x"), 0.0f, 8.0f}));
    // A fixed range may reach beyond the values present, which are rows 0 to 2.
    sent = send({"row"}, {-1, 4});
    EXPECT_EQ(sent.values, std::vector<ReplyValue>({std::string("view/colour-by"), std::string("row"), -1.0f, 4.0f}));
    const auto colour = session.view.sphereColour(visualizer);
    ASSERT_TRUE(colour);
    // (0 - -1) / (4 - -1) = 0.2.
    const ViridisColour expected = viridisColour(0.2);  // row 0 of -1..4
    EXPECT_EQ((std::vector<float>{colour->red, colour->green, colour->blue}),
              (std::vector<float>(expected.begin(), expected.end())));
    struct Refusal {
        std::vector<std::string> words;
        std::vector<float> numbers;
        std::string reason;
    };
    // In order: an unknown source, a range with one end, a range without width, and a source that
    // this table has no values for.
    const Refusal refusals[] = {
        {{"colour"}, {}, "expects \"off\", \"speed\", \"time\", \"row\", \"x\", \"y\" or \"z\""},
        {{"x"}, {3}, "a fixed range needs its low and its high end"},
        {{"x"}, {3, 3}, "the range's low end must be below its high end"},
        {{"time"}, {}, "the table has no times"},
    };
    for (const Refusal& r : refusals) {
        sent = send(r.words, r.numbers);
        EXPECT_EQ(sent.values, std::vector<ReplyValue>({std::string("view/colour-by"), r.reason})) << r.reason;
    }
    // Two of the refused commands named x and one named time, so a setting stored before its check
    // would show here.
    EXPECT_EQ(session.view.settings.colourBy.source, ColourSource::row) << "a refusal changes nothing";
    send({"off"});
    EXPECT_FALSE(session.view.sphereColour(visualizer)) << "off: the core's colour";
}

}  // namespace
