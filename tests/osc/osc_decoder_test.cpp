// What one received datagram turns into: bare messages and bundles to any depth decode
// alike, in element order; damaged datagrams yield nothing, and a message carrying an
// argument the programs cannot hold is left out on its own; under a wide prefix every
// argument is kept, or the message says why it could not be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ofxOscDecoder.h"
#include "osc_test_bytes.h"

namespace {

using namespace osc_test;

// Decodes with no wide prefix given, so the narrow rules hold: int32, float and string arguments.
// The address and port are passed along as the sender, and the first test reads them back from the
// message.
std::vector<ofxOscMessage> decode(const Bytes& datagram) {
    return decodeOscDatagram(datagram.data(), datagram.size(), "127.0.0.1", 40000);
}

// Folds each message into "address:first argument", so one comparison checks the count, the order
// and the content together. It reads argument 0 as a string, so it suits messages whose first
// argument is a string.
std::vector<std::string> firstWords(const std::vector<ofxOscMessage>& messages) {
    std::vector<std::string> words;
    for (const ofxOscMessage& m : messages) words.push_back(m.getAddress() + ":" + m.getArgAsString(0));
    return words;
}

TEST(OscDecoder, BareMessageAndBundledMessageDecodeAlike) {
    // 0x41f00000 is 30.0 as an IEEE single: the exponent gives 16 and the fraction 1.875, and 16 *
    // 1.875 = 30.
    const Bytes bare =
        message("localhost", "ssf", oscString("file") + oscString("3dpoints.csv") + bigEndian(0x41f00000));
    // The same message goes in bare, in a bundle with the helper's default time tag, and in one
    // with an explicit tag. Neither the wrapping nor the tag may change what is decoded.
    for (const Bytes& datagram : {bare, bundle({bare}), bundle({bare}, 0xfedcba9876543210ull)}) {
        const std::vector<ofxOscMessage> messages = decode(datagram);
        // This has to be an ASSERT, because messages[0] below would read past the end of an empty
        // vector.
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
    // 0xfffffffb is 2^32 - 5, which in two's complement is -5. A decoder that took the word as
    // unsigned, or as a float, would fail one of the checks below.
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
    // The inner bundle carries the largest possible time tag and the outer one an early tag. The
    // expected order is still that of a depth-first walk through the elements, because decoding
    // neither sorts nor delays by time.
    const Bytes datagram =
        bundle({word("a", "first"), word("b", "second"), bundle({word("c", "third")}, 0xffffffffffffffffull)},
               0x0000000100000000ull);
    EXPECT_EQ(firstWords(decode(datagram)), (std::vector<std::string>{"a:first", "b:second", "c:third"}));
}

// Each message carries the time tag it came with: none for a bare one (immediately), its
// bundle's, and in a nested bundle the later of its own and the enclosing ones', wide
// or narrow alike.
TEST(OscDecoder, EveryMessageCarriesItsBundlesTimeTag) {
    // The upper 32 bits of an OSC time tag count seconds and the lower 32 fractions of a second.
    // So late is one second after early, while the + 5 and + 10 below are tiny steps in the
    // fraction.
    const uint64_t early = 0xe000000000000000ull;
    const uint64_t late = 0xe000000100000000ull;
    const Bytes wide = message("/wide/ping", "");
    // The outer tag is early + 10. The first nested bundle's tag is later, so its message keeps
    // late; the second's, early + 5, is earlier than the enclosing one, so both messages in it are
    // raised to early + 10.
    const Bytes datagram = bundle(
        {word("a", "outer"), wide, bundle({word("b", "later")}, late), bundle({word("c", "earlier"), wide}, early + 5)},
        early + 10);
    const std::vector<ofxOscMessage> messages =
        decodeOscDatagram(datagram.data(), datagram.size(), "127.0.0.1", 40000, "/wide/");
    ASSERT_EQ(messages.size(), 5u);
    // In element order: the outer word, the outer wide message, the word in the late bundle, then
    // the two from the bundle whose own tag was too early.
    const std::vector<uint64_t> expected = {early + 10, early + 10, late, early + 10, early + 10};
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].getTimeTag(), expected[i]) << i;
        EXPECT_FALSE(messages[i].isImmediate()) << i;
    }
    // A bare message has no tag at all, and the two bundles are built without naming one. All
    // three must report the same immediate value, for narrow and wide messages alike.
    for (const Bytes& immediate : {word("a", "bare"), bundle({word("a", "now")}), bundle({wide})}) {
        const std::vector<ofxOscMessage> now =
            decodeOscDatagram(immediate.data(), immediate.size(), "127.0.0.1", 40000, "/wide/");
        ASSERT_EQ(now.size(), 1u);
        EXPECT_TRUE(now[0].isImmediate());
        EXPECT_EQ(now[0].getTimeTag(), ofxOscMessage::kImmediately);
    }
    // A copy keeps it.
    const ofxOscMessage copy = messages[2];
    // Message 2 is the one whose tag differs from the outer bundle's, so a copy that lost the tag
    // could not pass by chance.
    EXPECT_EQ(copy.getTimeTag(), late);
}

TEST(OscDecoder, DeeplyNestedBundleStillDecodes) {
    Bytes datagram = word("deep", "down");
    // Each pass wraps the datagram so far as the single element of a new bundle, so the message
    // ends up twenty levels down. A nesting limit below that would make this test fail.
    for (int depth = 0; depth < 20; ++depth) datagram = bundle({datagram});
    EXPECT_EQ(firstWords(decode(datagram)), (std::vector<std::string>{"deep:down"}));
}

TEST(OscDecoder, MessageWithAnArgumentOtherThanIntFloatOrStringIsLeftOutAlone) {
    // Eight bytes serve as the payload for both h and d, so those messages are complete and well
    // formed. Their type alone is the reason they are left out.
    const Bytes eightBytes = bigEndian(0) + bigEndian(7);
    // h (int64) and d (double) are OSC types of their own; x is no OSC type at all.
    const std::vector<Bytes> oddOnes = {message("odd", "sh", oscString("x") + eightBytes),
                                        message("odd", "d", eightBytes), message("odd", "x", bigEndian(0))};
    for (const Bytes& odd : oddOnes) {
        // The address "odd" with its terminating zero fills bytes 0 to 3, so bytes 4 to 7 are the
        // type tag string, such as ",sh" and a zero. An address of another length would need other
        // offsets.
        SCOPED_TRACE(std::string(odd.begin() + 4, odd.begin() + 8));
        EXPECT_TRUE(decode(odd).empty());
        // An unsupported type costs just its own message: the neighbours on both sides survive.
        // Structural damage is treated differently, and there the whole datagram yields nothing.
        EXPECT_EQ(firstWords(decode(bundle({word("a", "kept"), odd, word("b", "kept")}))),
                  (std::vector<std::string>{"a:kept", "b:kept"}));
    }
}

// One damaged input and the words that identify it when its expectation fails.
struct DamagedDatagram {
    const char* name;
    Bytes bytes;
};

// Works on its own copy, so the caller's bytes can be reused. The count must not exceed the size,
// since the unsigned subtraction would wrap round to a huge length.
Bytes withoutLast(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Overwrites the size field of the first element, which starts at offset 16, after eight bytes of
// "#bundle" with its zero and eight bytes of time tag. The bytes must therefore hold a bundle of
// at least 20 bytes.
Bytes withElementSize(Bytes bytes, uint32_t size) {
    const Bytes field = bigEndian(size);
    std::copy(field.begin(), field.end(), bytes.begin() + 16);
    return bytes;
}

TEST(OscDecoder, DamagedDatagramsYieldNothing) {
    // This message takes 28 bytes: 12 for the padded address, 4 for ",si", 8 for "Goto" and 4 for
    // the integer. The cuts by 2 and by 4 below thus end inside the integer and just before it.
    const Bytes goto5 = message("localhost", "si", oscString("Goto") + bigEndian(5));
    // The first element is sound and 28 bytes long. A declared size of 32 runs four bytes into the
    // next element, 26 breaks the four-byte alignment, and 0xfffffffc is -4 when read as signed.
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
        // Several of these bundles begin with an undamaged message, and even that one must not
        // come out: damage anywhere in the structure discards the whole datagram, nested bundles
        // included.
        EXPECT_TRUE(decode(datagram.bytes).empty()) << datagram.name;
    }
}

}  // namespace

namespace {

constexpr const char* kWide = "/wide/";

// The same as decode() except for the prefix, so messages whose address begins with it are decoded
// by the wide rules and others still by the narrow ones.
std::vector<ofxOscMessage> decodeWidely(const Bytes& datagram) {
    return decodeOscDatagram(datagram.data(), datagram.size(), "127.0.0.1", 40000, kWide);
}

// What a message holds, as one line: its arguments' type names, then its decode fault.
std::string described(const ofxOscMessage& m) {
    // Each type name is followed by a space and the fault comes after the bar, so a message
    // without arguments and without a fault reads "| ".
    std::string text;
    for (int i = 0; i < m.getNumArgs(); ++i) text += m.getArgTypeName(i) + " ";
    return text + "| " + m.getDecodeFault();
}

}  // namespace

TEST(OscDecoder, MessagesUnderTheWidePrefixKeepEveryArgumentOrSayWhyNot) {
    const Bytes eight = bigEndian(0xc0000000) + bigEndian(0);  // -2.0 as a double; a large int64
    // The type tags without their comma, the argument bytes already padded, and the line
    // described() must give for the result.
    struct Case {
        std::string tags;
        Bytes arguments;
        std::string expected;
    };
    const Case cases[] = {
        {"ifs", bigEndian(7) + bigEndian(0x3f800000) + oscString("x"), "int32 float string | "},
        {"hdTF", eight + eight, "int64 double true false | "},
        {"NISc", oscString("sym") + bigEndian(65), "nil infinitum symbol char | "},
        {"btmr", bigEndian(3) + raw("abc") + Bytes(1, 0) + eight + bigEndian(0) + bigEndian(0),
         "blob time tag MIDI message RGBA colour | "},
        {"i[i]", bigEndian(1) + bigEndian(2), "int32 array int32 array | "},
        {"ix", bigEndian(1) + bigEndian(2), "int32 | argument 2 has the unknown type tag 'x'"},
        {"ii", bigEndian(1), "int32 | the arguments run past the end of the message"},
        {"b", bigEndian(400) + bigEndian(0), "| the arguments run past the end of the message"},
        {"b", bigEndian(0xfffffffc), "| the arguments run past the end of the message"},
        {"s", raw("abcd"), "| the arguments run past the end of the message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        const Bytes bare = message("/wide/x", c.tags, c.arguments);
        // Bare and bundled must give the same arguments and the same fault, so the decoder's two
        // ways in cannot drift apart.
        for (const Bytes& datagram : {bare, bundle({bare})}) {
            const auto messages = decodeWidely(datagram);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].getAddress(), "/wide/x");
            EXPECT_EQ(described(messages[0]), c.expected);
        }
        // Outside the prefix the same message is left out, as it always was (but the
        // first, which the programs hold).
        EXPECT_EQ(decodeWidely(message("/narrow", c.tags, c.arguments)).size(), c.tags == "ifs" ? 1u : 0u);
    }
    // The bytes in order: 0xffffffff 0xfffffffe is the int64 -2; 0x40040000 0 is the double 2 *
    // 1.25 = 2.5; T and F take nothing; then a blob of size 5 with three bytes of padding, and a
    // blob of size 0 with no bytes after its size.
    const auto values =
        decodeWidely(message("/wide/v", "hdTFbb",
                             bigEndian(0xffffffff) + bigEndian(0xfffffffe) + bigEndian(0x40040000) + bigEndian(0) +
                                 bigEndian(5) + raw("ab") + Bytes(1, 0) + raw("cd") + Bytes(3, 0) + bigEndian(0)));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].getArgAsInt64(0), -2);
    EXPECT_EQ(values[0].getArgAsDouble(1), 2.5);
    EXPECT_TRUE(values[0].getArgAsBool(2));
    EXPECT_FALSE(values[0].getArgAsBool(3));
    // The explicit length 5 is needed, because a string built from the literal alone would stop at
    // the zero in the middle.
    EXPECT_EQ(values[0].getArgAsBlob(4), std::string("ab\0cd", 5)) << "a blob's bytes, zeros too, without padding";
    EXPECT_EQ(values[0].getArgAsBlob(5), "");
    // A copy keeps the bytes (messages are copied into a frame's queue).
    EXPECT_EQ(ofxOscMessage(values[0]).getArgAsBlob(4), values[0].getArgAsBlob(4));
}

TEST(OscDecoder, WideMessagesWithoutTypeTagsOrWordsAreKeptWithTheirFault) {
    // The argument word follows the address directly, without a string that begins with a comma,
    // so nothing says how to read it.
    const Bytes untagged = oscString("/wide/x") + bigEndian(5);
    for (const Bytes& datagram : {untagged, bundle({untagged})}) {
        const auto messages = decodeWidely(datagram);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].getDecodeFault(), "the message has no type tag string");
    }
    EXPECT_TRUE(decodeWidely(oscString("/narrow") + bigEndian(5)).empty());
    // Without arguments no type tags are needed; a bare one may end mid-word.
    const auto bare = decodeWidely(oscString("/wide/ping"));
    // Nothing follows the address here, so the absence of type tags is no fault, unlike in the
    // untagged message above.
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(described(bare[0]), "| ");
    // The full message is 8 + 4 + 4 = 16 bytes, so 14 leaves two of the integer's four bytes.
    // Under the narrow rules such a length yields nothing; under the wide prefix the message is
    // kept with its fault.
    const auto shortened = decodeWidely(cut(message("/wide/x", "i", bigEndian(1)), 14));
    ASSERT_EQ(shortened.size(), 1u);
    EXPECT_EQ(shortened[0].getDecodeFault(), "the arguments run past the end of the message");
    // An address without its end is no message to answer.
    EXPECT_TRUE(decodeWidely(raw("/wide/xyz")).empty());
}

TEST(OscDecoder, LongDatagramsCarryOnlyWideMessagesToTheListener) {
    // Element 0 is the one narrow message. Each later one carries its own index as its value, so 1
    // to 2599 show which messages came through and in what order.
    std::vector<Bytes> elements = {word("localhost", "Start")};
    while (elements.size() < 2600) elements.push_back(number("/wide/seek", static_cast<int32_t>(elements.size())));
    const Bytes datagram = bundle(elements);
    // These two bounds keep the test meaningful: the datagram must be long enough for narrow
    // messages to be dropped, yet no longer than the largest one accepted.
    ASSERT_GT(datagram.size(), 60000u);
    ASSERT_LE(datagram.size(), kLargestOscDatagram);
    const auto taken = decodeReceivedDatagram(datagram.data(), datagram.size(), "127.0.0.1", 1, kWide);
    // Of 2600 elements just "Start" is dropped, so the values run from 1 at the front to 2599 at
    // the back.
    ASSERT_EQ(taken.size(), 2599u);
    EXPECT_EQ(taken.front().getArgAsInt32(0), 1);
    EXPECT_EQ(taken.back().getArgAsInt32(0), 2599);
    // Within the controller's limit every message is taken.
    const Bytes small = bundle({word("localhost", "Start"), number("/wide/seek", 1)});
    EXPECT_EQ(decodeReceivedDatagram(small.data(), small.size(), "127.0.0.1", 1, kWide).size(), 2u);
}

namespace {

// A rule takes what no prefix names (address patterns, say), from long datagrams too;
// the rest keeps the narrow rules.
TEST(OscDecoder, TheWideRuleTakesTheAddressesItNames) {
    WideAddresses wide(kWide);
    wide.rule = [](const std::string& address) { return address.rfind("/*/", 0) == 0; };
    const Bytes int64 = bigEndian(0) + bigEndian(7);
    std::vector<Bytes> elements = {message("/*/seek", "h", int64), message("/other/seek", "h", int64),
                                   message("/wide/seek", "h", int64), word("localhost", "Start")};
    const Bytes small = bundle(elements);
    const auto taken = decodeReceivedDatagram(small.data(), small.size(), "127.0.0.1", 1, wide);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].getAddress(), "/*/seek");
    EXPECT_EQ(taken[0].getArgAsInt64(0), 7);
    EXPECT_EQ(taken[1].getAddress(), "/wide/seek");
    EXPECT_EQ(taken[2].getAddress(), "localhost");
    while (elements.size() < 2000) elements.push_back(word("localhost", "Start"));
    const Bytes large = bundle(elements);
    ASSERT_GT(large.size(), kNarrowDatagramLimit);
    const auto fromLarge = decodeReceivedDatagram(large.data(), large.size(), "127.0.0.1", 1, wide);
    // Past the limit the "Start" messages go as well, which leaves the one taken by the rule and
    // the one taken by the prefix.
    ASSERT_EQ(fromLarge.size(), 2u);
    EXPECT_EQ(fromLarge[0].getAddress(), "/*/seek");
    EXPECT_EQ(fromLarge[1].getAddress(), "/wide/seek");
}

}  // namespace
