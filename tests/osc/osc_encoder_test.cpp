// The datagrams the two programs send, byte for byte: each message in a bundle of its
// own with time tag 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives the encoder a full-sized send buffer and keeps just the bytes it reports as written. A
// message that does not fit reports size 0 and so comes back empty.
Bytes encode(const ofxOscMessage& message) {
    std::vector<char> buffer(kOscSendBufferSize);
    const std::size_t size = encodeOscBundle(message, buffer.data(), buffer.size());
    return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

// Copies every character, zeros included. A caller with zeros in its literal must build the string
// with an explicit length, or it would end at the first zero.
Bytes text(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// Takes the head by value and appends to that copy, so constants such as kAddress can start or
// continue a chain unchanged.
Bytes operator+(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The word is the first argument. Tests that need more add them afterwards, which extends the type
// tags from ",s" to, say, ",ssf".
ofxOscMessage command(const std::string& word) {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg(word);
    return message;
}

// "#bundle", time tag 1, and the size of the one element that follows.
Bytes bundleHead(unsigned char elementSize) {
    // The size field is written as three zeros and one byte, so this helper serves elements of up
    // to 255 bytes. The head itself is 8 + 8 + 4 = 20 bytes.
    return text(std::string("#bundle\0", 8)) + Bytes{0, 0, 0, 0, 0, 0, 0, 1} + Bytes{0, 0, 0, elementSize};
}

// Nine characters and a terminating zero make ten bytes, padded to twelve.
const Bytes kAddress = text(std::string("localhost\0\0\0", 12));

TEST(OscEncoder, StartCommandIsTheFortyFourByteWorkedExample) {
    // The element is 12 bytes of address, 4 of type tags and 8 of "Start" with its padding, 24 in
    // all; with the 20-byte head that makes 44.
    const Bytes expected = bundleHead(24) + kAddress + Bytes{',', 's', 0, 0} + text(std::string("Start\0\0\0", 8));
    ASSERT_EQ(expected.size(), 44u);
    EXPECT_EQ(encode(command("Start")), expected);
}

TEST(OscEncoder, TimeTagArgumentIsItsEightBytesBigEndian) {
    ofxOscMessage message;
    message.setAddress("localhost");
    // The eight bytes all differ, so a swapped half or a reversed order would show in the
    // comparison.
    message.addTimeTagArg(0xe0010203a0b0c0d0ull);
    const Bytes expected =
        bundleHead(24) + kAddress + Bytes{',', 't', 0, 0} + Bytes{0xe0, 0x01, 0x02, 0x03, 0xa0, 0xb0, 0xc0, 0xd0};
    EXPECT_EQ(encode(message), expected);
    const ofxOscMessage copy = message;
    EXPECT_EQ(copy.getArgAsTimeTag(0), 0xe0010203a0b0c0d0ull);
    EXPECT_EQ(copy.getArgTypeName(0), "time tag");
}

TEST(OscEncoder, DoneReplyDiffersFromStartOnlyInItsWord) {
    // "Done" fills four bytes exactly, but its terminating zero needs a fifth, so it is padded to
    // eight like "Start" and the element stays at 24 bytes.
    const Bytes expected = bundleHead(24) + kAddress + Bytes{',', 's', 0, 0} + text(std::string("Done\0\0\0\0", 8));
    EXPECT_EQ(encode(command("Done")), expected);
}

TEST(OscEncoder, FileCommandForThreeDPointsAtThirtyIsSixtyEightBytesEndingInFloatThirty) {
    // The element is 12 + 8 + 8 + 16 + 4 = 48 bytes. ",ssf" and "3dpoints.csv" both end on a
    // four-byte boundary, so each gets four zeros for the terminator.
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
    // The element is 12 + 4 + 8 + 4 = 28 bytes. ",si" with its zero is exactly four bytes and
    // needs no further padding.
    const Bytes expected = bundleHead(28) + kAddress + Bytes{',', 's', 'i', 0} + text(std::string("Goto\0\0\0\0", 8)) +
                           Bytes{0x00, 0x00, 0x00, 0x05};
    ASSERT_EQ(expected.size(), 48u);
    EXPECT_EQ(encode(message), expected);
}

TEST(OscEncoder, FileCommandGrowsWithThePaddedFileName) {
    // The datagram is 52 bytes plus the name with its terminating zero, padded to four.
    for (std::size_t nameLength : {1u, 2u, 3u, 4u, 5u, 4043u}) {
        // The fixed 52 bytes are the head's 20, the address's 12, 8 for ",ssf", 8 for "file" and 4
        // for the float.
        ofxOscMessage message = command("file");
        message.addStringArg(std::string(nameLength, 'n'));
        message.addFloatArg(30.0f);
        // Rounds up to a multiple of four: 3 gives 7 / 4 * 4 = 4, while 4 gives 8 / 4 * 4 = 8. The
        // longest name, 4043, gives 4044 and so a datagram of 4096 bytes.
        const std::size_t padded = (nameLength + 1 + 3) / 4 * 4;
        EXPECT_EQ(encode(message).size(), 52 + padded) << "name of " << nameLength << " bytes";
    }
}

TEST(OscEncoder, MessageThatDoesNotFitReportsZeroAndWritesNothingPastCapacity) {
    ofxOscMessage message = command("file");
    message.addStringArg(std::string(kOscSendBufferSize, 'n'));
    const std::size_t capacity = 64;
    // The sixteen bytes past the stated capacity are guards with a known value. They belong to the
    // vector, so a write past the capacity is seen here instead of damaging other memory. What the
    // bytes below the capacity hold afterwards is not checked.
    std::vector<char> buffer(capacity + 16, '\x5a');
    EXPECT_EQ(encodeOscBundle(message, buffer.data(), capacity), 0u);
    for (std::size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x5a') << "byte " << i;
}

}  // namespace
