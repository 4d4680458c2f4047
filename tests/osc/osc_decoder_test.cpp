// What one received datagram turns into: bare messages and bundles to any depth decode
// alike, in element order; damaged datagrams yield nothing, and a message carrying an
// argument the programs cannot hold is left out on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ofxOscDecoder.h"
#include "osc_test_bytes.h"

namespace {

using namespace osc_test;

std::vector<ofxOscMessage> decode(const Bytes& datagram) {
    return decodeOscDatagram(datagram.data(), datagram.size(), "127.0.0.1", 40000);
}

std::vector<std::string> firstWords(const std::vector<ofxOscMessage>& messages) {
    std::vector<std::string> words;
    for (const ofxOscMessage& m : messages) words.push_back(m.getAddress() + ":" + m.getArgAsString(0));
    return words;
}

TEST(OscDecoder, BareMessageAndBundledMessageDecodeAlike) {
    const Bytes bare =
        message("localhost", "ssf", oscString("file") + oscString("3dpoints.csv") + bigEndian(0x41f00000));
    for (const Bytes& datagram : {bare, bundle({bare}), bundle({bare}, 0xfedcba9876543210ull)}) {
        const std::vector<ofxOscMessage> messages = decode(datagram);
        ASSERT_EQ(messages.size(), 1u);
        const ofxOscMessage& m = messages[0];
        EXPECT_EQ(m.getAddress(), "localhost");
        ASSERT_EQ(m.getNumArgs(), 3);
        EXPECT_EQ(m.getArgType(0), OFXOSC_TYPE_STRING);
        EXPECT_EQ(m.getArgType(1), OFXOSC_TYPE_STRING);
        EXPECT_EQ(m.getArgType(2), OFXOSC_TYPE_FLOAT);
        EXPECT_EQ(m.getArgAsString(0), "file");
        EXPECT_EQ(m.getArgAsString(1), "3dpoints.csv");
        EXPECT_EQ(m.getArgAsFloat(2), 30.0f);
        EXPECT_EQ(m.getRemoteIp(), "127.0.0.1");
        EXPECT_EQ(m.getRemotePort(), 40000);
    }
}

TEST(OscDecoder, IntegerArgumentKeepsItsSignAndType) {
    const std::vector<ofxOscMessage> messages =
        decode(message("localhost", "si", oscString("Goto") + bigEndian(0xfffffffbu)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].getArgType(1), OFXOSC_TYPE_INT32);
    EXPECT_EQ(messages[0].getArgAsInt32(1), -5);
}

TEST(OscDecoder, MessageWithoutArgumentsIsKept) {
    const std::vector<ofxOscMessage> messages = decode(message("localhost", ""));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].getAddress(), "localhost");
    EXPECT_EQ(messages[0].getNumArgs(), 0);
}

TEST(OscDecoder, NestedBundlesYieldTheirMessagesInElementOrderWhateverTheTimeTags) {
    const Bytes datagram =
        bundle({word("a", "first"), word("b", "second"), bundle({word("c", "third")}, 0xffffffffffffffffull)},
               0x0000000100000000ull);
    EXPECT_EQ(firstWords(decode(datagram)), (std::vector<std::string>{"a:first", "b:second", "c:third"}));
}

TEST(OscDecoder, DeeplyNestedBundleStillDecodes) {
    Bytes datagram = word("deep", "down");
    for (int depth = 0; depth < 20; ++depth) datagram = bundle({datagram});
    EXPECT_EQ(firstWords(decode(datagram)), (std::vector<std::string>{"deep:down"}));
}

TEST(OscDecoder, MessageWithAnArgumentOtherThanIntFloatOrStringIsLeftOutAlone) {
    const Bytes eightBytes = bigEndian(0) + bigEndian(7);
    // h (int64) and d (double) are OSC types of their own; x is no OSC type at all.
    const std::vector<Bytes> oddOnes = {message("odd", "sh", oscString("x") + eightBytes),
                                        message("odd", "d", eightBytes), message("odd", "x", bigEndian(0))};
    for (const Bytes& odd : oddOnes) {
        SCOPED_TRACE(std::string(odd.begin() + 4, odd.begin() + 8));
        EXPECT_TRUE(decode(odd).empty());
        EXPECT_EQ(firstWords(decode(bundle({word("a", "kept"), odd, word("b", "kept")}))),
                  (std::vector<std::string>{"a:kept", "b:kept"}));
    }
}

struct DamagedDatagram {
    const char* name;
    Bytes bytes;
};

Bytes withoutLast(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes withElementSize(Bytes bytes, uint32_t size) {
    const Bytes field = bigEndian(size);
    std::copy(field.begin(), field.end(), bytes.begin() + 16);
    return bytes;
}

TEST(OscDecoder, DamagedDatagramsYieldNothing) {
    const Bytes goto5 = message("localhost", "si", oscString("Goto") + bigEndian(5));
    const Bytes goodBundle = bundle({goto5, word("b", "two")});
    const std::vector<DamagedDatagram> damaged = {
        {"empty", {}},
        {"message cut inside its argument", withoutLast(goto5, 2)},
        {"message cut before its argument", withoutLast(goto5, 4)},
        {"message whose size is no multiple of four", goto5 + Bytes{0}},
        {"address without terminator", Bytes{'l', 'o', 'c', 'a'}},
        {"string argument without terminator", message("localhost", "s", Bytes{'a', 'b', 'c', 'd'})},
        {"bundle cut inside its last element", withoutLast(goodBundle, 4)},
        {"bundle cut inside its time tag", Bytes(goodBundle.begin(), goodBundle.begin() + 12)},
        {"element size beyond the datagram", withElementSize(goodBundle, 4096)},
        {"element size no multiple of four", withElementSize(goodBundle, 26)},
        {"negative element size", withElementSize(goodBundle, 0xfffffffcu)},
        {"negative element size in a nested bundle",
         bundle({word("a", "one"), withElementSize(goodBundle, 0xfffffffcu)})},
        {"nested element size beyond its bundle", bundle({withElementSize(goodBundle, 32), word("b", "two")})},
        {"bundle tag misspelt",
         Bytes{'#', 'b', 'u', 'n', 'd', 'l', 'x', '\0'} + Bytes(goodBundle.begin() + 8, goodBundle.end())},
    };
    for (const DamagedDatagram& datagram : damaged) {
        EXPECT_TRUE(decode(datagram.bytes).empty()) << datagram.name;
    }
}

}  // namespace
