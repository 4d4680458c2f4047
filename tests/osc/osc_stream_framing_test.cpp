// OSC packets out of a TCP stream: size-prefixed (OSC 1.0) and SLIP (OSC 1.1) framing,
// told apart by the first byte when asked; the same packets whatever pieces the bytes
// come in; faults that end the stream; and what the server sends back deframes to what
// it framed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oscStreamFraming.h"

namespace {

// Writes the length as four bytes, highest first, then the packet: "abcd" becomes 00 00 00 04 and
// its four letters. It does not go through framePacket, so the deframer is tested against bytes
// that do not depend on the framer.
std::string sized(const std::string& packet) {
    const auto size = static_cast<uint32_t>(packet.size());
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           packet;
}

// The SLIP bytes that end a packet and start an escape. Inside a packet, END is sent as DB DC and
// ESC as DB DD.
const std::string kEnd = "\xC0";
const std::string kEsc = "\xDB";

// Everything a test can observe of one stream: the packets in order, the fault if there was one,
// and the deframer's state after the last piece.
struct Deframed {
    std::vector<std::string> packets;
    std::string fault;
    bool midPacket = false;
    StreamFraming framing = StreamFraming::automatic;
};

// One deframer takes all the pieces, since a size, an escape or a packet may begin in one and
// finish in the next. Feeding goes on after a fault, so packets wrongly taken later would show up
// in the result.
Deframed deframe(StreamFraming framing, const std::vector<std::string>& pieces, std::size_t largest) {
    OscStreamDeframer deframer(framing, largest);
    Deframed out;
    for (const std::string& piece : pieces) {
        const std::string fault = deframer.feed(
            piece.data(), piece.size(), [&](std::string&& packet) { out.packets.push_back(std::move(packet)); });
        if (!fault.empty()) out.fault = fault;
    }
    out.midPacket = deframer.midPacket();
    out.framing = deframer.framing();
    return out;
}

std::vector<std::string> byteByByte(const std::vector<std::string>& pieces) {
    std::vector<std::string> bytes;
    for (const std::string& piece : pieces) {
        // Builds one-character strings by count, so zero bytes, which make up most of a size
        // prefix, are kept.
        for (const char byte : piece) bytes.emplace_back(1, byte);
    }
    return bytes;
}

// Leaving out chosen means the stream ends in the framing it was given. Cases that start as
// automatic therefore name the framing they expect to be picked; otherwise they would expect the
// choice to be still open.
struct Case {
    Case(const char* name, StreamFraming framing, std::vector<std::string> pieces, std::vector<std::string> packets,
         std::string fault = "", bool midPacket = false, StreamFraming chosen = StreamFraming::automatic)
        : name(name),
          framing(framing),
          pieces(std::move(pieces)),
          packets(std::move(packets)),
          fault(std::move(fault)),
          midPacket(midPacket),
          chosen(chosen == StreamFraming::automatic ? framing : chosen) {}
    const char* name;
    StreamFraming framing;
    std::vector<std::string> pieces;
    std::vector<std::string> packets;
    // Empty when the stream is expected to stay good; otherwise the exact text feed returns.
    std::string fault;
    // Compared only for cases without a fault.
    bool midPacket;
    StreamFraming chosen;  // the framing the stream ends up in
};

// The longest packet taken: 16 bytes pass and 17 end the stream. The cases spell out both lengths
// and the fault text names 16, so they must change along with this value.
constexpr std::size_t kLargest = 16;

TEST(OscStreamFraming, PacketsComeOutWhateverPiecesTheBytesArriveIn) {
    // The bound applies to decoded bytes: 14 letters and two escape pairs are 18 bytes on the wire
    // but a packet of 16. Literals are split after \xC0 where a letter such as b or d follows,
    // because a hex escape would otherwise swallow it as another digit.
    const std::vector<Case> cases = {
        {"a sized packet",
         StreamFraming::size,
         {sized(std::string("/a\0\0,\0\0\0", 8))},
         {std::string("/a\0\0,\0\0\0", 8)}},
        {"two sized packets in one piece", StreamFraming::size, {sized("abcd") + sized("efgh")}, {"abcd", "efgh"}},
        {"a size split from its packet",
         StreamFraming::size,
         {sized("abcd").substr(0, 2), sized("abcd").substr(2)},
         {"abcd"}},
        {"an empty sized packet carries nothing", StreamFraming::size, {sized("") + sized("abcd")}, {"abcd"}},
        {"a packet cut short waits", StreamFraming::size, {sized("abcdefgh").substr(0, 7)}, {}, "", true},
        {"a size cut short waits", StreamFraming::size, {sized("abcd") + std::string(2, '\0')}, {"abcd"}, "", true},
        {"a negative size ends the stream",
         StreamFraming::size,
         {sized("abcd") + std::string("\x80\0\0\0", 4) + sized("efgh")},
         {"abcd"},
         "a negative packet size"},
        {"a size past the bound ends the stream",
         StreamFraming::size,
         {sized(std::string(17, 'x'))},
         {},
         "a packet longer than 16 bytes"},
        {"a size at the bound is taken", StreamFraming::size, {sized(std::string(16, 'x'))}, {std::string(16, 'x')}},
        {"a SLIP packet", StreamFraming::slip, {kEnd + "abcd" + kEnd}, {"abcd"}},
        {"SLIP without the leading END", StreamFraming::slip, {"abcd" + kEnd + "efgh" + kEnd}, {"abcd", "efgh"}},
        {"double ENDs between SLIP packets",
         StreamFraming::slip,
         {kEnd + "ab" + kEnd + kEnd + kEnd + "cd" + kEnd},
         {"ab", "cd"}},
        {"SLIP escapes",
         StreamFraming::slip,
         {kEnd + "a" + kEsc + "\xDC" + "b" + kEsc + "\xDD" + kEnd},
         {"a\xC0"
          "b\xDB"}},
        {"an ESC before another byte stands for it", StreamFraming::slip, {kEnd + "a" + kEsc + "z" + kEnd}, {"az"}},
        {"an ESC split from what it escapes", StreamFraming::slip, {kEnd + "a" + kEsc, "\xDC" + kEnd}, {"a\xC0"}},
        {"a SLIP packet cut short waits", StreamFraming::slip, {kEnd + "abc"}, {}, "", true},
        {"a SLIP packet past the bound ends the stream",
         StreamFraming::slip,
         {kEnd + std::string(17, 'x') + kEnd},
         {},
         "a packet longer than 16 bytes"},
        {"escaped bytes count once toward the bound",
         StreamFraming::slip,
         {kEnd + std::string(14, 'x') + kEsc + "\xDC" + kEsc + "\xDD" + kEnd},
         {std::string(14, 'x') + "\xC0\xDB"}},
        {"auto: an END first means SLIP",
         StreamFraming::automatic,
         {kEnd + "abcd" + kEnd},
         {"abcd"},
         "",
         false,
         StreamFraming::slip},
        {"auto: anything else a size",
         StreamFraming::automatic,
         {sized("ab\xC0"
                "d")},
         {"ab\xC0"
          "d"},
         "",
         false,
         StreamFraming::size},
        {"size framing reads an END as a size's byte",
         StreamFraming::size,
         {kEnd + "abc"},
         {},
         "a negative packet size"},
    };
    for (const Case& c : cases) {
        // Each case runs with its pieces as written and again cut into single bytes, so every
        // boundary inside a size, packet or escape is crossed. The expected result is the same for
        // both.
        for (const bool oneByteAtATime : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (oneByteAtATime ? ", one byte at a time" : ""));
            const Deframed out = deframe(c.framing, oneByteAtATime ? byteByByte(c.pieces) : c.pieces, kLargest);
            EXPECT_EQ(out.packets, c.packets);
            EXPECT_EQ(out.fault, c.fault);
            if (c.fault.empty()) {
                EXPECT_EQ(out.midPacket, c.midPacket);
            }
            // Checked after faults too: a stream that ended badly still reports its framing. An
            // END read as the first byte of a size has its top bit set and makes the size
            // negative, which is why automatic can take it for SLIP without losing a valid sized
            // packet.
            EXPECT_EQ(out.framing, c.chosen);
        }
    }
}

// Four FF bytes are the size -1. The second feed holds a good packet, yet must return the same
// fault and never call back, as the place where the next packet starts is no longer known.
TEST(OscStreamFraming, NothingIsTakenAfterAFault) {
    OscStreamDeframer deframer(StreamFraming::size, kLargest);
    int packets = 0;
    const auto count = [&](std::string&&) { ++packets; };
    const std::string bad = "\xFF\xFF\xFF\xFF";
    EXPECT_EQ(deframer.feed(bad.data(), bad.size(), count), "a negative packet size");
    const std::string good = sized("abcd");
    EXPECT_EQ(deframer.feed(good.data(), good.size(), count), "a negative packet size");
    EXPECT_EQ(packets, 0);
}

TEST(OscStreamFraming, WhatIsFramedDeframesToItself) {
    // The first packet is 28 + 4 = 32 bytes and ends in END, ESC and the two codes that follow an
    // ESC, so it breaks if escaping is missed or applied twice. The others show that a lone zero
    // byte is a packet and that lengths need not be multiples of four.
    const std::vector<std::string> packets = {std::string("/pathorb/append/blob\0\0\0\0,ib\0", 28) + "\xC0\xDB\xDC\xDD",
                                              std::string(1, '\0'), "plain"};
    for (const StreamFraming framing : {StreamFraming::size, StreamFraming::slip}) {
        std::string stream;
        for (const std::string& packet : packets) stream += framePacket(framing, packet);
        // Automatic has to recognise both streams by their first byte: 00 from the size prefix, or
        // the END that framePacket puts in front. The bound is 64 here because the 32-byte packet
        // would exceed kLargest.
        EXPECT_EQ(deframe(StreamFraming::automatic, {stream}, 64).packets, packets);
        EXPECT_EQ(deframe(StreamFraming::automatic, byteByByte({stream}), 64).packets, packets);
    }
    // The round trip alone would pass if framer and deframer shared a mistake, so the exact wire
    // bytes are checked as well, including the END at both ends.
    EXPECT_EQ(framePacket(StreamFraming::slip,
                          "a\xC0"
                          "b\xDB"),
              kEnd + "a" + kEsc + "\xDC" + "b" + kEsc + "\xDD" + kEnd);
    // Seven bytes: the size 00 00 00 03 and three letters. The length must be given because the
    // literal starts with zeros.
    EXPECT_EQ(framePacket(StreamFraming::size, "abc"), std::string("\0\0\0\3abc", 7));
}

}  // namespace
