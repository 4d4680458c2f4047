// Hostile datagrams at the decoder that the listener thread runs on every datagram,
// each placed so that its last byte touches an unreadable page: a read past the
// datagram, even inside oscpack (built without sanitizers), ends the test with a fault.
// Each must decode to exactly the messages it really holds, and none of the damaged
// ones to anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guardedBytes.h"
#include "ofxOscDecoder.h"
#include "ofxOscReceiver.h"
#include "osc_test_bytes.h"

namespace {

using namespace osc_test;

// A bundle of a bundle of ... depth levels around element.
Bytes nested(Bytes element, int depth) {
    for (int level = 0; level < depth; ++level) element = bundle({element});
    return element;
}

const Bytes kStart = oscString("localhost") + oscString(",s") + oscString("Start");
// Goto 5 with its element size field, for splicing other sizes in front of it.
const Bytes kGoto = oscString("localhost") + oscString(",si") + oscString("Goto") + bigEndian(5);

// An address whose terminator is followed by non-zero padding: a plain scan for the
// first zero and oscpack (which looks only at the last byte of each group of four)
// disagree on where the type tags begin.
const Bytes kPaddedAddress = raw(std::string("a\0bcxyz\0", 8));

std::vector<ofxOscMessage> decodeGuarded(const Bytes& datagram) {
    static GuardedBytes memory(4 * ofxOscReceiver::kDatagramBufferSize * 8);
    const char* placed = memory.place(reinterpret_cast<const unsigned char*>(datagram.data()), datagram.size());
    return decodeOscDatagram(placed, datagram.size(), "127.0.0.1", 40000);
}

struct Damaged {
    const char* what;
    Bytes datagram;
};

TEST(DecoderBounds, DamagedDatagramsYieldNothingAndStayInsideTheirBytes) {
    const std::vector<Damaged> cases = {
        {"blob behind a padded address, its size read at the end of the message",
         kPaddedAddress + oscString(",sb") + oscString("x")},
        {"blob behind a padded address, its size reaching 2 GB beyond the message",
         bundle({kPaddedAddress + oscString(",bb") + bigEndian(0x7ffffff0u)})},
        {"blob with a negative size", oscString("x") + oscString(",b") + bigEndian(0xfffffff0u)},
        {"blob size beyond the message", oscString("x") + oscString(",bi") + bigEndian(64) + bigEndian(1)},
        {"element size beyond the datagram", cut(bundle({kGoto}), 16) + bigEndian(400) + kGoto},
        {"element size -4", cut(bundle({kGoto}), 16) + bigEndian(0xfffffffcu) + kGoto},
        {"element size INT_MIN", cut(bundle({kGoto}), 16) + bigEndian(0x80000000u) + kGoto},
        {"element size not a multiple of four", cut(bundle({kGoto}), 16) + bigEndian(27) + kGoto},
        {"address without terminator", Bytes(64, 'a')},
        {"type tags without terminator", oscString("localhost") + raw(",sss")},
        {"string argument without terminator", oscString("localhost") + oscString(",s") + raw("Star")},
        {"more tags than arguments", oscString("localhost") + oscString(",sif") + oscString("Goto")},
        {"int argument cut short", oscString("localhost") + oscString(",si") + oscString("Goto") + Bytes(2, '\0')},
        {"type tags without comma", oscString("localhost") + oscString("si") + oscString("Goto") + bigEndian(5)},
        {"bundle tag only", raw("#bundle")},
        {"bundle cut inside its time tag", oscString("#bundle") + Bytes(3, '\0')},
        {"bundle whose element is a cut bundle", bundle({oscString("#bundle") + Bytes(4, '\0')})},
        {"datagram of 4098 zero bytes", Bytes(ofxOscReceiver::kDatagramBufferSize, '\0')},
        {"datagram of 4098 0xff bytes", Bytes(ofxOscReceiver::kDatagramBufferSize, '\xff')},
    };
    for (const Damaged& damaged : cases) {
        EXPECT_TRUE(decodeGuarded(damaged.datagram).empty()) << damaged.what;
    }
}

TEST(DecoderBounds, EveryCutOfACommandYieldsNothing) {
    const Bytes command = bundle({oscString("localhost") + oscString(",ssf") + oscString("file") +
                                  oscString("3dpoints.csv") + bigEndian(0x41f00000)});
    ASSERT_EQ(decodeGuarded(command).size(), 1u);
    // 16 bytes are an empty bundle, which holds no message either.
    for (std::size_t length = 0; length < command.size(); ++length) {
        EXPECT_TRUE(decodeGuarded(cut(command, length)).empty()) << "cut at " << length;
    }
}

TEST(DecoderBounds, DeeplyNestedBundlesDecodeToTheirOneMessage) {
    // 200 levels fill a datagram the listener takes; 1000 levels are far more than one
    // can hold, straight into the decoder.
    for (int depth : {200, 1000}) {
        const Bytes datagram = nested(kStart, depth);
        if (depth == 200) {
            ASSERT_LE(datagram.size(), ofxOscReceiver::kDatagramBufferSize);
        }
        const std::vector<ofxOscMessage> messages = decodeGuarded(datagram);
        ASSERT_EQ(messages.size(), 1u) << depth << " levels";
        EXPECT_EQ(messages[0].getArgAsString(0), "Start") << depth << " levels";
    }
}

}  // namespace
