// The show outputs without a window: PosiStageNet's packets byte by byte and split over
// packets, trackers from the tracks (scale, origin, speed), ADM-OSC's mapping into its
// box, targets as the user writes them, and the commands' refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "osc_message.h"
#include "oscquery/queryNodes.h"
#include "player/dispatch.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "session.h"
#include "showOutputs/admOscOutput.h"
#include "showOutputs/psnOutput.h"
#include "showOutputs/shownTracks.h"
#include "showOutputs/udpTarget.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian words as the protocol writes them, built here from its description.
void word16(Bytes& bytes, uint16_t value) {
    // The low byte goes first, so 0x6755 is written as 55, then 67.
    bytes.push_back(value & 0xff);
    bytes.push_back(value >> 8);
}
// Appends a chunk's four-byte header: the id, then a word with the length in its low 15 bits and
// the sub-chunk flag in the top one. The length counts the data alone, without these four bytes:
// 36 bytes of sub-chunks give 0x8024.
void chunk(Bytes& bytes, uint16_t id, uint16_t length, bool subChunks) {
    word16(bytes, id);
    word16(bytes, static_cast<uint16_t>(length | (subChunks ? 0x8000 : 0)));
}
// Copies the float's bytes in the order the host holds them, which matches the little-endian words
// above on a little-endian host.
void float32(Bytes& bytes, float value) {
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

// A parsed header. data is an offset into the whole packet, not into the parent chunk, so data and
// data + length can go straight back into chunksIn to read the level below.
struct Chunk {
    uint16_t id;
    std::size_t length;
    bool subChunks;
    std::size_t data;  // where its data starts
};

// The chunks in bytes from begin to end, failing the test when a length runs over.
std::vector<Chunk> chunksIn(const Bytes& bytes, std::size_t begin, std::size_t end) {
    std::vector<Chunk> chunks;
    // Walks one level only: each step jumps over the chunk's data, nested chunks included. An
    // empty chunk still moves begin on by its four header bytes, so the loop ends.
    while (begin < end) {
        EXPECT_LE(begin + 4, end);
        // Read as one little-endian word: id in bits 0 to 15, length in 16 to 30, the flag in 31.
        // The last byte is made unsigned before the shift, as it may reach the sign bit of an int.
        const uint32_t header = bytes[begin] | bytes[begin + 1] << 8 | bytes[begin + 2] << 16 |
                                static_cast<uint32_t>(bytes[begin + 3]) << 24;
        const Chunk found{static_cast<uint16_t>(header & 0xffff), (header >> 16) & 0x7fff, (header >> 31) != 0,
                          begin + 4};
        EXPECT_LE(found.data + found.length, end);
        chunks.push_back(found);
        begin = found.data + found.length;
    }
    return chunks;
}

// The tracker ids of a packet's tracker list (its last chunk), checking the packet's frame.
std::vector<uint16_t> trackerIds(const Bytes& packet, uint8_t frameId, std::size_t packets) {
    // Goes down three levels: the one chunk that spans the packet, its parts, then the trackers
    // inside the last part. Data and info packets both end with their tracker list, so this serves
    // both.
    const auto top = chunksIn(packet, 0, packet.size());
    EXPECT_EQ(top.size(), 1u);
    const auto parts = chunksIn(packet, top[0].data, top[0].data + top[0].length);
    // Ten bytes of the first part come before the frame id: eight of time and two fixed ones. The
    // number of packets in the frame follows it.
    EXPECT_EQ(packet[parts[0].data + 10], frameId);
    EXPECT_EQ(packet[parts[0].data + 11], packets);
    std::vector<uint16_t> ids;
    for (const Chunk& tracker : chunksIn(packet, parts.back().data, parts.back().data + parts.back().length)) {
        ids.push_back(tracker.id);
    }
    return ids;
}

// Ids run from 0 to count - 1 and each name gets its number appended, so a test can check order as
// well as count. Positions and speeds stay zero.
std::vector<PsnTracker> trackers(int count, const std::string& name = "t") {
    std::vector<PsnTracker> made;
    for (int i = 0; i < count; ++i) made.push_back({static_cast<uint16_t>(i), name + std::to_string(i), {}, {}});
    return made;
}

TEST(PsnPackets, ADataPacketIsLaidOutAsTheProtocolSays) {
    const PsnTracker tracker{7, "seven", {1.0f, -2.5f, 3.0f}, {0.5f, 0.0f, -1.0f}};
    Bytes expected;
    // The outer length is 16 for the header part, 4 for the list's header, 4 for the tracker's and
    // 16 each for position and speed: 56, which makes a packet of 60 bytes.
    chunk(expected, 0x6755, 4 + 12 + 4 + 4 + 16 + 16, true);
    chunk(expected, 0x0000, 12, false);
    // 123456 is 0x01e240, so the low bytes are 40, e2, 01 and the other five of the eight are
    // zero.
    for (int i = 0; i < 8; ++i) expected.push_back(i == 0 ? 0x40 : i == 1 ? 0xe2 : i == 2 ? 0x01 : 0);  // 123456 us
    // The 9 is the frame id given to psnDataPackets below; the 1 is the number of packets in that
    // frame.
    expected.insert(expected.end(), {2, 3, 9, 1});
    chunk(expected, 0x0001, 4 + 16 + 16, true);
    // A tracker has no field for its id: the id of its chunk, here 7, is the tracker's.
    chunk(expected, 7, 16 + 16, true);
    // Inside a tracker, chunk 0 holds the position and chunk 1 the speed, three floats each.
    chunk(expected, 0x0000, 12, false);
    for (const float value : {1.0f, -2.5f, 3.0f}) float32(expected, value);
    chunk(expected, 0x0001, 12, false);
    for (const float value : {0.5f, 0.0f, -1.0f}) float32(expected, value);
    const auto packets = psnDataPackets({tracker}, 123456, 9);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], expected);
}

TEST(PsnPackets, AnInfoPacketNamesTheSystemAndEveryTracker) {
    Bytes expected;
    // Adds up to 52: the header part 16, the system's name 4 + 7, the list's header 4, and the
    // trackers 9 and 12, each with a header of its own and one for its name.
    chunk(expected, 0x6756, 16 + 4 + 7 + 4 + (4 + 4 + 1) + (4 + 4 + 4), true);
    chunk(expected, 0x0000, 12, false);
    // The time, 5, fills eight bytes. After the two fixed bytes come frame id 200 and a packet
    // count of 1.
    expected.insert(expected.end(), {5, 0, 0, 0, 0, 0, 0, 0, 2, 3, 200, 1});
    chunk(expected, 0x0001, 7, false);
    for (const char c : std::string("pathorb")) expected.push_back(c);
    chunk(expected, 0x0002, (4 + 4 + 1) + (4 + 4 + 4), true);
    chunk(expected, 0, 4 + 1, true);
    // A name is stored without a terminating zero; the chunk's length alone says where it ends.
    chunk(expected, 0x0000, 1, false);
    expected.push_back('a');
    // Ids need not follow one another: tracker 3 comes right after tracker 0 and keeps its id.
    chunk(expected, 3, 4 + 4, true);
    chunk(expected, 0x0000, 4, false);
    for (const char c : std::string("main")) expected.push_back(c);
    const auto packets = psnInfoPackets("pathorb", {{0, "a", {}, {}}, {3, "main", {}, {}}}, 5, 200);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], expected);
}

TEST(PsnPackets, ManyTrackersSplitIntoWholePacketsOfOneFrame) {
    // A data tracker takes 36 bytes and a packet 24 of its own: 41 fit in 1500 bytes.
    struct Case {
        int trackers;
        std::size_t largest;
        std::size_t packets;
    } cases[] = {{0, 1500, 1},   {1, 1500, 1}, {41, 1500, 1},     {42, 1500, 2},
                 {300, 1500, 8}, {3, 60, 3},   {10000, 1500, 244}};
    // 41 trackers fill a packet to the last byte, 24 + 41 * 36 = 1500, so 42 need a second packet
    // and 10000 need 244. A limit of 60 leaves room for one tracker a packet. With no trackers
    // there is still one packet.
    for (const Case& c : cases) {
        const auto packets = psnDataPackets(trackers(c.trackers), 0, 4, c.largest);
        ASSERT_EQ(packets.size(), c.packets) << c.trackers << " trackers in " << c.largest << " bytes";
        std::vector<uint16_t> ids;
        for (const Bytes& packet : packets) {
            EXPECT_LE(packet.size(), c.largest);
            // Each packet must carry the same frame id and the count of the whole frame, not its
            // own place in it.
            for (const uint16_t id : trackerIds(packet, 4, c.packets)) ids.push_back(id);
        }
        // Put end to end, the packets' lists must give back the ids 0, 1, 2 and so on: none lost,
        // doubled or out of order at a split.
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(c.trackers));
        for (int i = 0; i < c.trackers; ++i) EXPECT_EQ(ids[i], i);
    }
    // More than 255 packets hold: those that fit go, the rest are left out.
    const auto packets = psnDataPackets(trackers(20000), 0, 0);
    // The count is a single byte in the header, hence the limit. 20000 trackers would need 488
    // packets; 255 of them carry 255 * 41 = 10455, so the last id sent is 10454.
    EXPECT_EQ(packets.size(), kPsnMostPacketsAFrame);
    EXPECT_EQ(trackerIds(packets.back(), 0, 255).back(), 255 * 41 - 1);
}

TEST(PsnPackets, InfoPacketsSplitByTheirNamesLengths) {
    const std::string longName(64, 'n');
    for (const int count : {1, 20, 300}) {
        // trackers appends the number to the 64 letters, so the names are 65 to 67 characters long
        // and the trackers differ in size.
        const auto packets = psnInfoPackets(kPsnSystemName, trackers(count, longName), 0, 1);
        std::size_t named = 0;
        for (const Bytes& packet : packets) {
            EXPECT_LE(packet.size(), kPsnLargestPacket);
            const auto top = chunksIn(packet, 0, packet.size());
            const auto parts = chunksIn(packet, top[0].data, top[0].data + top[0].length);
            // Header, system name and tracker list. The name is repeated in each packet, so one
            // packet can be read without the others.
            ASSERT_EQ(parts.size(), 3u);
            EXPECT_EQ(std::string(packet.begin() + parts[1].data, packet.begin() + parts[1].data + parts[1].length),
                      "pathorb");
            named += trackerIds(packet, 1, packets.size()).size();
        }
        // No tracker is lost at a split. The packets expected are count / 19 rounded up: 1 for 1
        // tracker, 2 for 20 and 16 for 300.
        EXPECT_EQ(named, static_cast<std::size_t>(count));
        // (4 + 4 + 64 + 4) bytes a tracker beside 31 of the packet's own: 19 a packet.
        EXPECT_EQ(packets.size(), static_cast<std::size_t>((count + 18) / 19));
    }
}

TEST(PsnSamples, PositionsByScaleAndOrigin) {
    PsnSettings settings;
    settings.scale = 0.5;
    settings.origin = {10, 0, -2};
    // A position is the point less the origin, times the scale. For main that is (12 - 10) * 0.5 =
    // 1, (4 - 0) * 0.5 = 2 and (0 + 2) * 0.5 = 1.
    const std::vector<ShownTrack> tracks{
        {0, "main", {12, 4, 0}}, {3, "b", {10, 0, -2}}, {4, "nan", {NAN, INFINITY, 0}}, {70000, "far", {0, 0, 0}}};
    const PsnSample sample = psnSample(tracks, settings, 42);
    // Cut to 16 bits, 70000 would become 4464 and could pass for another track, so the track is
    // left out instead.
    ASSERT_EQ(sample.trackers.size(), 3u) << "no tracker beyond PSN's 16-bit ids";
    EXPECT_EQ(sample.micros, 42);
    EXPECT_EQ(sample.trackers[0].id, 0);
    EXPECT_EQ(sample.trackers[0].name, "main");
    EXPECT_EQ(sample.trackers[0].position, (std::array<float, 3>{1.0f, 2.0f, 1.0f}));
    EXPECT_EQ(sample.trackers[1].id, 3);
    EXPECT_EQ(sample.trackers[1].position, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    // Only the axes that are no number become 0. The third is still worked out: (0 + 2) * 0.5 = 1.
    EXPECT_EQ(sample.trackers[2].position, (std::array<float, 3>{0.0f, 0.0f, 1.0f})) << "no number is 0";
}

// One stream takes the samples in turn, so each expectation rests on the calls before it. Packets
// made by psnDataPackets with the expected speeds, time and frame id serve as the reference.
TEST(PsnStream, SpeedsAreTheChangeSinceTheSampleBeforeOverTheTimeBetween) {
    PsnStream stream;
    const auto at = [](int64_t micros, std::vector<PsnTracker> trackers) {
        return PsnSample{micros, std::move(trackers)};
    };
    const PsnTracker main0{0, "main", {1, 2, 3}, {}};
    const PsnTracker main1{0, "main", {2, 2, 1}, {}};
    const PsnTracker other{5, "other", {7, 7, 7}, {}};
    // The stream's time counts from its first sample, so 1000000 is sent as 0 and 1500000 later as
    // 500000.
    EXPECT_EQ(stream.data(at(1000000, {main0})), psnDataPackets({main0}, 0, 0)) << "no speed in the first packets";
    // From (1, 2, 3) to (2, 2, 1) in half a second: a change of (1, 0, -2) divided by 0.5 gives
    // (2, 0, -4).
    const PsnTracker moving{0, "main", {2, 2, 1}, {2, 0, -4}};
    EXPECT_EQ(stream.data(at(1500000, {main1, other})), psnDataPackets({moving, other}, 500000, 1))
        << "a track new to the stream has no speed yet";
    // The time between the two samples is zero, so there is nothing to divide by and the speeds
    // are held. The frame id still moves on, from 1 to 2.
    EXPECT_EQ(stream.data(at(1500000, {main1, other})), psnDataPackets({moving, other}, 500000, 2))
        << "a sample sent again repeats its speeds, in the next frame";
    const PsnTracker still{0, "main", {2, 2, 1}, {0, 0, 0}};
    // The same place a quarter of a second later gives a speed of zero, and a track missing from
    // the sample is missing from the packet.
    EXPECT_EQ(stream.data(at(1750000, {main1})), psnDataPackets({still}, 750000, 3));
    // Info packets count their frames apart from data packets: this one is frame 0 after four data
    // frames. Both share the stream's clock.
    EXPECT_EQ(stream.info(at(1750000, {main1})), psnInfoPackets("pathorb", {main1}, 750000, 0));
}

TEST(ShownTracks, EveryVisibleTrackAtItsRowInTheTracksOrder) {
    VisualizerState main = tableOfRows(5);
    // Row 7 wraps around the 5 rows to row 2, whose point is (2, 0, 0).
    main.currentRow = 7;  // as drawn: row 2
    PathSet paths;
    for (const char* id : {"a", "hidden", "b"}) {
        PathTable table;
        table.rows = {{1, 1, 2, 3}, {2, 4, 5, 6}};
        paths.install(id, table);
    }
    paths.find("hidden")->visible = false;
    // Each path has a place of its own: b is at its second row while a stays at its first.
    paths.find("b")->place.row = 1;
    const auto tracks = shownTracks(main, paths);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].order, 0);
    EXPECT_EQ(tracks[0].name, "main");
    EXPECT_EQ(tracks[0].point, (std::array<double, 3>{2, 0, 0}));
    EXPECT_EQ(tracks[1].order, 1);
    EXPECT_EQ(tracks[1].point, (std::array<double, 3>{1, 2, 3}));
    // The order becomes the PSN tracker id in psnSample, so it has to stay put while other tracks
    // are hidden or shown. The hidden path keeps 2 and b stays 3.
    EXPECT_EQ(tracks[2].order, 3) << "hiding a track renumbers no other";
    EXPECT_EQ(tracks[2].point, (std::array<double, 3>{4, 5, 6}));
    // An empty main table gives no track rather than one at the origin.
    EXPECT_EQ(shownTracks(VisualizerState{}, PathSet{}).size(), 0u);
    // A track at a gap (a capture's hidden marker) has no position to send.
    paths.find("b")->table.rows[1] = gapRow(2);
    // Main and a remain; b is dropped for as long as its row is a gap.
    EXPECT_EQ(shownTracks(main, paths).size(), 2u);
}

TEST(TracksBox, TheBoxOfEveryVisibleTracksRowsFollowsLoadsAndAppends) {
    VisualizerState main = tableOfRows(3);
    PathSet paths;
    PathTable table;
    table.rows = {{1, -1, 5, 2}};
    paths.install("p", table);
    // The same object is asked again after each change below, so a box kept from an earlier call
    // would show up as a wrong answer.
    TracksBox box;
    auto found = box.of(main, paths);
    ASSERT_TRUE(found);
    // Main's rows run from x 0 to 2 with y and z at 0, and the path's single row is (-1, 5, 2).
    // Each axis takes its extremes from either of them.
    EXPECT_EQ(found->lowest, (std::array<double, 3>{-1, 0, 0}));
    EXPECT_EQ(found->highest, (std::array<double, 3>{2, 5, 2}));
    main.pointTable.push_back({4, 9, 0, 0});
    // The row count goes up together with the table, so the two agree when the box is asked for.
    main.rowCount++;
    EXPECT_EQ(box.of(main, paths)->highest[0], 9) << "appended rows grow it";
    // The new table is smaller, so the box has to shrink: the 9 appended before must be gone. With
    // the path hidden too, x from 0 to 1 is all that is left.
    main = tableOfRows(2);
    main.tableLoads = 1;
    paths.find("p")->visible = false;
    EXPECT_EQ(box.of(main, paths)->highest, (std::array<double, 3>{1, 0, 0})) << "a new table";
    // With no rows there is no box at all, rather than one of zero size.
    EXPECT_FALSE(box.of(VisualizerState{}, PathSet{}));
}

TEST(AdmOsc, PositionsMapTheBoxOntoMinusOneToOneInAdmsAxes) {
    // ADM's x comes from x, its y from z turned round, its z from y. In the last case z = 1 of 4
    // gives 1 - 2 * 0.25 = 0.5.
    const DataBox box{{0, 0, 0}, {10, 2, 4}, {false, false, false}};
    struct Case {
        std::array<double, 3> point;
        std::array<float, 3> position;
    } cases[] = {
        {{0, 0, 0}, {-1, 1, -1}},     // left, front (the far end of z), down
        {{10, 2, 4}, {1, -1, 1}},     // right, back, up
        {{5, 1, 2}, {0, 0, 0}},       // the middle
        {{20, -2, 8}, {1, -1, -1}},   // held at the box's faces
        {{NAN, 1, 1}, {0, 0.5f, 0}},  // an axis that is no number is the middle
    };
    for (const Case& c : cases) {
        const auto position = admPosition(c.point, box);
        for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(position[axis], c.position[axis]) << axis;
    }
    // A box without width would mean dividing zero by zero, so the middle is the answer on such an
    // axis.
    EXPECT_EQ(admPosition({3, 3, 3}, {{3, 3, 3}, {3, 3, 3}}), (std::array<float, 3>{0, 0, 0})) << "a flat box";
    EXPECT_EQ(admObjectAddress(12), "/adm/obj/12/xyz");
}

TEST(Targets, HostAndPortAsTheUserWritesThem) {
    struct Case {
        const char* text;
        std::optional<int> defaultPort;
        std::optional<HostAndPort> target;
    } cases[] = {
        {"127.0.0.1:9000", std::nullopt, HostAndPort{"127.0.0.1", 9000}},
        {"236.10.10.10", 56565, HostAndPort{"236.10.10.10", 56565}},
        {"localhost:1", 56565, HostAndPort{"localhost", 1}},
        {"127.0.0.1", std::nullopt, std::nullopt},
        {":9000", std::nullopt, std::nullopt},
        {"host:0", std::nullopt, std::nullopt},
        {"host:65536", std::nullopt, std::nullopt},
        {"host:12x", std::nullopt, std::nullopt},
        {"host:", 1, std::nullopt},
    };
    // A port is a whole number from 1 to 65535 with nothing after it. The default stands in only
    // when there is no colon: "host:" is refused even though it has one.
    for (const Case& c : cases) EXPECT_EQ(parseHostAndPort(c.text, c.defaultPort), c.target) << c.text;
}

// Sends commands through the real dispatch into a session with recorded replies. The session lives
// as long as one test, so settings carry over from one send to the next within it.
class ShowOutputCommands : public ::testing::Test {
protected:
    // The sender is on this machine unless a test says otherwise, which matters because some
    // commands refuse others.
    RecordingReplies::Sent send(const std::string& address, const std::vector<Arg>& args,
                                const ReplyTarget& from = {"127.0.0.1", 9999}) {
        // The log is cleared first, so what is returned answers this message. With no reply at
        // all, an empty Sent comes back and compares unequal to any expected address.
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(makeMessage(address, args, from), context);
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }
    // A map, so that a test can ask whether a key is there at all as well as what it holds.
    std::map<std::string, ReplyValue> status() {
        std::map<std::string, ReplyValue> pairs;
        for (const auto& [key, value] : gatherStatus(session.registry.status, session.context(0))) pairs[key] = value;
        return pairs;
    }

    // Members are built in the order they are declared, and session is made from the other two, so
    // it has to come last.
    VisualizerState visualizer = tableOfRows(4);
    RecordingReplies replies;
    Session session{visualizer, replies};
};

TEST_F(ShowOutputCommands, SettingsAreCheckedAndStatusSaysWhatGoesWhere) {
    EXPECT_FALSE(status().count("psn-target")) << "off, status says nothing of it";
    EXPECT_FALSE(status().count("adm-osc-destinations"));
    struct Case {
        const char* address;
        std::vector<Arg> args;
        const char* reply;
    } cases[] = {
        {"/pathorb/psn/rate", {30.0f}, "/pathorb/fail"},
        {"/pathorb/psn/rate", {120.0f}, "/pathorb/done"},
        {"/pathorb/psn/scale", {0.0f}, "/pathorb/fail"},
        {"/pathorb/psn/target", {std::string("no:port")}, "/pathorb/fail"},
        {"/pathorb/psn/target", {std::string("127.0.0.1:7000")}, "/pathorb/done"},
        {"/pathorb/adm-osc", {std::string("127.0.0.1")}, "/pathorb/fail"},
        {"/pathorb/adm-osc/box", {1.0f, 2.0f, 3.0f}, "/pathorb/fail"},
        {"/pathorb/adm-osc/box/data", {}, "/pathorb/done"},
        {"/pathorb/adm-osc/box", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f}, "/pathorb/fail"},
        {"/pathorb/adm-osc/box", {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}, "/pathorb/done"},
        {"/pathorb/adm-osc/remove", {std::string("127.0.0.1:1")}, "/pathorb/fail"},
    };
    // The cases run in turn on one session: the rate of 120 and the target accepted here are what
    // the checks below find. A box needs six numbers and some extent on each axis, so the one with
    // y from 0 to 0 is refused.
    for (const Case& c : cases) EXPECT_EQ(send(c.address, c.args).address, c.reply) << c.address;
    EXPECT_EQ(session.showOutputs.psn.settings.rate, 120.0);
    EXPECT_EQ(send("/pathorb/psn", {1}).values,
              (std::vector<ReplyValue>{std::string("psn"), 1, std::string("127.0.0.1:7000")}));
    EXPECT_EQ(send("/pathorb/adm-osc", {std::string("127.0.0.1:7001")}).values,
              (std::vector<ReplyValue>{std::string("adm-osc"), std::string("127.0.0.1:7001"), 1}));
    // A second destination adds to the first rather than replacing it; status lists both,
    // separated by a space.
    send("/pathorb/adm-osc", {std::string("127.0.0.1:7002")});
    // OSCQuery shows each pair as a value of its own, not as the value of a command's flag.
    for (const QueryNode& node :
         describeNamespace(session.registry.commands, gatherStatus(session.registry.status, session.context(0)))) {
        if (node.path == "/pathorb/psn" || node.path == "/pathorb/adm-osc") {
            EXPECT_EQ(node.statusKey, "") << node.path;
        }
        // psn-target is a status value under a name of its own, so it can be read but not written.
        if (node.path == "/pathorb/psn-target") {
            EXPECT_EQ(node.access, kReadAccess);
        }
    }
    auto pairs = status();
    EXPECT_EQ(pairs["psn-target"], ReplyValue(std::string("127.0.0.1:7000")));
    EXPECT_EQ(pairs["adm-osc-destinations"], ReplyValue(std::string("127.0.0.1:7001 127.0.0.1:7002")));
    // "all" empties the list, whereas removing a single target that is not in it fails, as above.
    EXPECT_EQ(send("/pathorb/adm-osc/remove", {std::string("all")}).address, "/pathorb/done");
    EXPECT_EQ(send("/pathorb/psn", {0}).address, "/pathorb/done");
    EXPECT_FALSE(status().count("psn-target"));
    EXPECT_FALSE(status().count("adm-osc-destinations"));
}

TEST_F(ShowOutputCommands, AnotherMachineNamesNoTarget) {
    const ReplyTarget remote{"192.0.2.7", 9000};
    // The sender's address decides here, not the target's: the same target was accepted from this
    // machine in the test before.
    EXPECT_EQ(send("/pathorb/psn/target", {std::string("127.0.0.1:7000")}, remote).address, "/pathorb/fail");
    EXPECT_EQ(send("/pathorb/adm-osc", {std::string("127.0.0.1:7000")}, remote).address, "/pathorb/fail");
    // A refusal must leave the settings as they were: no destination added, and PSN still aimed at
    // its default group and port.
    EXPECT_TRUE(session.showOutputs.admOsc.destinations.empty());
    EXPECT_EQ(session.showOutputs.psn.settings.target, (HostAndPort{kPsnGroup, kPsnPort}));
    // Only naming where data goes is refused to another machine; the rate may still be set from
    // there.
    EXPECT_EQ(send("/pathorb/psn/rate", {100.0f}, remote).address, "/pathorb/done");
}

TEST_F(ShowOutputCommands, OptionsTakeTheirValuesOrSayWhy) {
    const auto option = [&](const char* name, const std::string& value) {
        // A handler returns an empty string when it took the value, and otherwise the reason it
        // did not.
        return session.registry.options.find(name)->handler(value);
    };
    EXPECT_EQ(option("--psn-origin", "1,2.5,-3"), "");
    EXPECT_EQ(session.showOutputs.psn.settings.origin, (std::array<double, 3>{1, 2.5, -3}));
    // Too few numbers, too many, an empty one, words, and a number that is not finite.
    for (const char* wrong : {"1,2", "1,2,3,4", "1,,3", "a,b,c", "1,2,inf"})
        EXPECT_NE(option("--psn-origin", wrong), "") << wrong;
    EXPECT_NE(option("--psn-rate", "59"), "");
    // Without a port PSN's own is used. ADM-OSC has no such default, which is why its command
    // refused a bare host above.
    EXPECT_EQ(option("--psn-target", "127.0.0.1"), "");
    EXPECT_EQ(session.showOutputs.psn.settings.target, (HostAndPort{"127.0.0.1", kPsnPort}));
    EXPECT_EQ(option("--adm-osc-box", "0,0,0,1,1,1"), "");
    EXPECT_NE(option("--adm-osc-box", "0,0,0,1,1"), "");
    EXPECT_EQ(option("--adm-osc", "127.0.0.1:7000"), "");
    EXPECT_EQ(option("--adm-osc", "127.0.0.1:7001"), "");
    EXPECT_EQ(session.showOutputs.admOsc.destinations.size(), 2u) << "given again, one more destination";
}

}  // namespace
