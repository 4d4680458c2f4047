// The datagrams the two programs send, byte for byte: each message in a bundle of its
// own with time tag 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The encoder's return value is the length used, so the spare end of the buffer is dropped before
// comparing. A message that did not fit returns 0 and gives an empty vector, which fails a byte
// comparison instead of matching leftover zeros.
Bytes encode(const ofxOscMessage& message) {
    std::vector<char> buffer(kOscSendBufferSize);
    const std::size_t size = encodeOscBundle(message, buffer.data(), buffer.size());
    return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// Takes the head by value, so a chain such as bundleHead(24) + kAddress + ... keeps appending to
// its own copy and leaves constants like kAddress unchanged.
Bytes operator+(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The word is the first argument, so arguments a test adds afterwards follow it in both the type
// tags and the data.
ofxOscMessage command(const std::string& word) {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg(word);
    return message;
}

// "#bundle", time tag 1, and the size of the one element that follows.
Bytes bundleHead(unsigned char elementSize) {
    // The explicit length 8 keeps the zero that ends "#bundle"; without it the string would stop
    // at seven characters. The size is four bytes big-endian with only the last one set, so this
    // head can describe elements of at most 255 bytes.
    return text(std::string("#bundle\0", 8)) + Bytes{0, 0, 0, 0, 0, 0, 0, 1} + Bytes{0, 0, 0, elementSize};
}

// Nine characters and three zeros make 12 bytes, a multiple of four as OSC requires. The count
// must be given, or the padding would be lost.
const Bytes kAddress = text(std::string("localhost\0\0\0", 12));

TEST(OscEncoder, StartCommandIsTheFortyFourByteWorkedExample) {
    // The element is 12 bytes of address, 4 of type tags and 8 of "Start" with its padding, so 24.
    // The head before it is 8 + 8 + 4 = 20, which gives 44 in all.
    const Bytes expected = bundleHead(24) + kAddress + Bytes{',', 's', 0, 0} + text(std::string("Start\0\0\0", 8));
    ASSERT_EQ(expected.size(), 44u);
    EXPECT_EQ(encode(command("Start")), expected);
}

TEST(OscEncoder, TimeTagArgumentIsItsEightBytesBigEndian) {
    ofxOscMessage message;
    message.setAddress("localhost");
    // The two halves differ and the top bit is set, so swapped words, reversed bytes or a value
    // narrowed to 32 bits would all show.
    message.addTimeTagArg(0xe0010203a0b0c0d0ull);
    const Bytes expected =
        bundleHead(24) + kAddress + Bytes{',', 't', 0, 0} + Bytes{0xe0, 0x01, 0x02, 0x03, 0xa0, 0xb0, 0xc0, 0xd0};
    EXPECT_EQ(encode(message), expected);
    // The argument has to survive copying the message with both its value and its type.
    const ofxOscMessage copy = message;
    EXPECT_EQ(copy.getArgAsTimeTag(0), 0xe0010203a0b0c0d0ull);
    EXPECT_EQ(copy.getArgTypeName(0), "time tag");
}

TEST(OscEncoder, DoneReplyDiffersFromStartOnlyInItsWord) {
    // "Done" has four characters but still takes eight bytes: the terminating zero is a fifth
    // byte, and padding rounds that up. The element size therefore stays 24, as for "Start".
    const Bytes expected = bundleHead(24) + kAddress + Bytes{',', 's', 0, 0} + text(std::string("Done\0\0\0\0", 8));
    EXPECT_EQ(encode(command("Done")), expected);
}

TEST(OscEncoder, FileCommandForThreeDPointsAtThirtyIsSixtyEightBytesEndingInFloatThirty) {
    // The element is 12 for the address, 8 for the tags, 8 for "file", 16 for the name and 4 for
    // the float, so 48. The tags ",ssf" fill four bytes exactly and need four more for their zero;
    // the 12-character name grows to 16 for the same reason.
    ofxOscMessage message = command("file");
    message.addStringArg("3dpoints.csv");
    message.addFloatArg(30.0f);
    // 30.0 as a big-endian IEEE single is 41 f0 00 00.
    const Bytes expected = bundleHead(48) + kAddress + Bytes{',', 's', 's', 'f', 0, 0, 0, 0} +
                           text(std::string("file\0\0\0\0", 8)) + text(std::string("3dpoints.csv\0\0\0\0", 16)) +
                           Bytes{0x41, 0xf0, 0x00, 0x00};
    ASSERT_EQ(expected.size(), 68u);
    EXPECT_EQ(encode(message), expected);
}

TEST(OscEncoder, GotoFiveIsFortyEightBytesEndingInFive) {
    ofxOscMessage message = command("Goto");
    message.addIntArg(5);
    // The tags ",si" leave room for their zero within four bytes, so the element is 12 + 4 + 8 + 4
    // = 28.
    const Bytes expected = bundleHead(28) + kAddress + Bytes{',', 's', 'i', 0} + text(std::string("Goto\0\0\0\0", 8)) +
                           Bytes{0x00, 0x00, 0x00, 0x05};
    ASSERT_EQ(expected.size(), 48u);
    EXPECT_EQ(encode(message), expected);
}

TEST(OscEncoder, FileCommandGrowsWithThePaddedFileName) {
    // The datagram is 52 bytes plus the name with its terminating zero, padded to four.
    for (std::size_t nameLength : {1u, 2u, 3u, 4u, 5u, 4043u}) {
        ofxOscMessage message = command("file");
        message.addStringArg(std::string(nameLength, 'n'));
        message.addFloatArg(30.0f);
        // One for the zero, three to round up: a name of 3 gives 4, a name of 4 gives 8. The
        // longest, 4043, gives 4044 and a datagram of 4096 bytes.
        const std::size_t padded = (nameLength + 1 + 3) / 4 * 4;
        EXPECT_EQ(encode(message).size(), 52 + padded) << "name of " << nameLength << " bytes";
    }
}

TEST(OscEncoder, MessageThatDoesNotFitReportsZeroAndWritesNothingPastCapacity) {
    ofxOscMessage message = command("file");
    message.addStringArg(std::string(kOscSendBufferSize, 'n'));
    const std::size_t capacity = 64;
    // The encoder is told of 64 bytes only; the 16 after them hold a marker value that any overrun
    // would change. Bytes inside the capacity are not checked, so a partial write there is
    // allowed.
    std::vector<char> buffer(capacity + 16, '\x5a');
    EXPECT_EQ(encodeOscBundle(message, buffer.data(), capacity), 0u);
    for (std::size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x5a') << "byte " << i;
}

// The bare messages the visualizer answers with: strings valid UTF-8, cut to fit.
std::vector<std::string> writtenStrings(const ofxOscMessage& message, std::size_t capacity) {
    // The result starts with the address and the type tags, so a message's arguments begin at
    // index 2.
    std::vector<char> buffer(capacity);
    const std::size_t size = encodeOscMessage(message, buffer.data(), buffer.size());
    EXPECT_NE(size, 0u);
    std::vector<std::string> strings;
    for (std::size_t at = 0; at < size;) {
        const std::string one(buffer.data() + at);
        strings.push_back(one);
        // Steps over the zero and the padding: 13 characters advance by 16, and 4 characters by 8.
        at += (one.size() + 4) & ~std::size_t{3};  // every element here is a string
    }
    return strings;
}

ofxOscMessage reply(const std::vector<std::string>& strings) {
    ofxOscMessage message;
    message.setAddress("/pathorb/fail");
    for (const std::string& text : strings) message.addStringArg(text);
    return message;
}

TEST(OscEncoder, BareMessagesWriteEveryStringAsValidUtf8) {
    const struct {
        std::string given, written;
    } cases[] = {
        {"caf\xe9.csv", "caf\\xe9.csv"},
        {"caf\xc3\xa9.csv", "caf\xc3\xa9.csv"},  // valid: as it is
        {"a\\b", "a\\b"},                        // a backslash stays
        {"\xc3\x28", "\\xc3("},                  // a broken sequence
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},     // a surrogate
        {std::string("a\0b", 3), "a\\x00b"},     // a zero byte would end the string
    };
    for (const auto& one : cases) {
        EXPECT_EQ(writtenStrings(reply({one.given}), kOscSendBufferSize),
                  (std::vector<std::string>{"/pathorb/fail", ",s", one.written}))
            << one.given;
    }
    // The programs' own link writes what it is given.
    ofxOscMessage file = command("file");
    // encodeOscBundle must leave the lone e9 byte alone, where encodeOscMessage above turns it
    // into the four characters \xe9.
    file.addStringArg("caf\xe9.csv");
    const Bytes bundle = encode(file);
    const Bytes raw = text("caf\xe9.csv");
    EXPECT_NE(std::search(bundle.begin(), bundle.end(), raw.begin(), raw.end()), bundle.end());
}

TEST(OscEncoder, BareMessagesTooLongForTheBufferHaveTheirLongestStringsCut) {
    const std::size_t capacity = 256;
    // Address, tags and "word" take 16 + 8 + 8 = 32 of the 256 bytes, leaving 112 for each long
    // string, zero and padding included. The short string must come through whole.
    const std::vector<std::string> written =
        writtenStrings(reply({"word", std::string(400, 'a'), std::string(300, 'b') + "\xc3\xa9"}), capacity);
    // Fatal, because the lines below index up to written[4].
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[2], "word");
    EXPECT_EQ(written[3].size(), written[4].size()) << "the long ones cut alike";
    EXPECT_EQ(written[3], std::string(written[3].size() - 3, 'a') + "...");
    EXPECT_EQ(written[4], std::string(written[4].size() - 3, 'b') + "...");
    std::size_t total = 0;
    for (const std::string& one : written) total += (one.size() + 4) & ~std::size_t{3};
    EXPECT_LE(total, capacity);
    EXPECT_GT(total, capacity - 8) << "cut no more than fitting takes";
    // A cut never splits a UTF-8 sequence.
    std::string accents = "x";
    for (int i = 0; i < 100; ++i) accents += "\xc3\xa9";
    // After 20 bytes of address and tags, 43 remain, of which 40 are usable in steps of four. That
    // is 39 characters at most, or 36 before the dots; the 36th would be the first half of a
    // letter, so the cut has to fall earlier.
    const std::string cut = writtenStrings(reply({accents}), 63).back();
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ((cut.size() - 3) % 2, 1u) << "x and whole two-byte letters";
    EXPECT_EQ(cut.substr(0, cut.size() - 3), accents.substr(0, cut.size() - 3));
}

TEST(OscEncoder, MessageSizeIsWhatTheBareEncoderWrites) {
    ofxOscMessage every;
    every.setAddress("/pathorb/x\xff");
    every.addIntArg(1);
    every.addFloatArg(2.0f);
    every.addStringArg("caf\xe9");
    every.addInt64Arg(3);
    every.addDoubleArg(4.0);
    every.addBoolArg(true);
    every.addBlobArg("blob!");
    every.addTimeTagArg(5);
    every.addUnsupportedArg('N');
    std::vector<char> buffer(kOscSendBufferSize);
    // The buffer has room for the whole message, so nothing is cut and the two functions must
    // agree on every argument type.
    EXPECT_EQ(oscMessageSize(every), encodeOscMessage(every, buffer.data(), buffer.size()));
    const ofxOscMessage huge = reply({std::string(3 * kOscSendBufferSize, 'x')});
    // The size is that of the uncut message, even when it exceeds the send buffer: 16 for the
    // address, 4 for ",s", then the string and four zeros, since its length is already a multiple
    // of four. The encoder, given the same message, cuts it to fit.
    EXPECT_EQ(oscMessageSize(huge), 16 + 4 + 3 * kOscSendBufferSize + 4);
    EXPECT_LE(encodeOscMessage(huge, buffer.data(), buffer.size()), kOscSendBufferSize);
}

}  // namespace
