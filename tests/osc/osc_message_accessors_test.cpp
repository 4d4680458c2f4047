// The typed accessors of a message: what each returns for each kind of argument and the
// exact lines it writes to standard error on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "ofxOscMessage.h"

namespace {

using Value = std::variant<int32_t, float, std::string>;

// One row of the table: fill builds the message, read calls one accessor on it, and the result and
// the standard error text are compared with the last two fields. The rows are initialised by
// position, so the field order matters.
struct AccessorCase {
    const char* name;
    std::function<void(ofxOscMessage&)> fill;
    std::function<Value(const ofxOscMessage&)> read;
    Value expected;
    std::string expectedStderr;
};

// These wrappers give the three accessors one signature. The variant takes the alternative that
// matches the accessor's return type, so a later comparison checks the type as well as the value.
Value asInt32(const ofxOscMessage& m, int index) { return m.getArgAsInt32(index); }
Value asFloat(const ofxOscMessage& m, int index) { return m.getArgAsFloat(index); }
Value asString(const ofxOscMessage& m, int index) { return m.getArgAsString(index); }

// This and the next three helpers return closures that hold their values by copy, so they stay
// usable after the helper has returned and can be stored in the table.
auto int32Arg(int32_t value) {
    return [value](ofxOscMessage& m) { m.addIntArg(value); };
}
auto floatArg(float value) {
    return [value](ofxOscMessage& m) { m.addFloatArg(value); };
}
// Just the pointer is captured, so the characters must live as long as the table; the string
// literals used there do.
auto stringArg(const char* value) {
    return [value](ofxOscMessage& m) { m.addStringArg(value); };
}
auto reads(Value (*accessor)(const ofxOscMessage&, int), int index) {
    return [accessor, index](const ofxOscMessage& m) { return accessor(m, index); };
}

const std::string kInt32FromFloat = "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument 0\n";
const std::string kFloatFromInt32 = "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument 0\n";
// The argument number is part of the fixed text, so this line fits cases that read argument 0.
const std::string kStringFromInt32 =
    "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument 0\n";
const std::string kStringFromFloat =
    "ofxOscMessage:getArgAsString: warning: converting float to string for argument 0\n";

// Each type query with a bad index writes one line. The times parameter is therefore the number of
// queries an accessor makes before it gives up.
std::string outOfBounds(int index, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i) {
        // This prefix has two colons where the accessors' own lines have one. The comparison is
        // exact, so the difference must stay.
        lines += "ofxOscMessage::getArgType: index " + std::to_string(index) + " out of bounds\n";
    }
    return lines;
}

// The accessor's name goes into the text as given and must match the spelling in the message
// exactly.
std::string notANumber(const char* accessor, int index) {
    return std::string("ofxOscMessage:") + accessor + ": error: argument " + std::to_string(index) +
           " is not a number\n";
}

std::string notAString(int index) {
    return "ofxOscMessage:getArgAsString: error: argument " + std::to_string(index) + " is not a string\n";
}

// Conversion from float cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. A string is not
// parsed: "5" read as int32 gives 0 and an error line. For a bad index the numeric accessors write
// two out-of-bounds lines and the string accessor three, followed by the error. The lowest int32
// is written as -2147483647 - 1 because 2147483648 itself does not fit an int32.
const AccessorCase kCases[] = {
    {"int32 as int32", int32Arg(-7), reads(asInt32, 0), int32_t{-7}, ""},
    {"2.9 as int32", floatArg(2.9f), reads(asInt32, 0), int32_t{2}, kInt32FromFloat},
    {"-2.9 as int32", floatArg(-2.9f), reads(asInt32, 0), int32_t{-2}, kInt32FromFloat},
    // Beyond the int32 range a float has no integer; the nearest end is taken.
    {"1e10 as int32", floatArg(1e10f), reads(asInt32, 0), int32_t{2147483647}, kInt32FromFloat},
    {"-1e10 as int32", floatArg(-1e10f), reads(asInt32, 0), int32_t{-2147483647 - 1}, kInt32FromFloat},
    {"string as int32", stringArg("5"), reads(asInt32, 0), int32_t{0}, notANumber("getArgAsInt32", 0)},
    {"index 1 of 1 as int32", int32Arg(4), reads(asInt32, 1), int32_t{0},
     outOfBounds(1, 2) + notANumber("getArgAsInt32", 1)},

    {"7 as float", int32Arg(7), reads(asFloat, 0), 7.0f, kFloatFromInt32},
    {"float as float", floatArg(2.5f), reads(asFloat, 0), 2.5f, ""},
    {"string as float", stringArg("2.5"), reads(asFloat, 0), 0.0f, notANumber("getArgAsFloat", 0)},
    {"index -1 as float", floatArg(2.5f), reads(asFloat, -1), 0.0f,
     outOfBounds(-1, 2) + notANumber("getArgAsFloat", -1)},

    {"5 as string", int32Arg(5), reads(asString, 0), std::string("5"), kStringFromInt32},
    {"-2147483648 as string", int32Arg(-2147483647 - 1), reads(asString, 0), std::string("-2147483648"),
     kStringFromInt32},
    {"1.5 as string", floatArg(1.5f), reads(asString, 0), std::string("1.500000"), kStringFromFloat},
    {"largest float as string", floatArg(3.40282347e38f), reads(asString, 0),
     std::string("340282346638528859811704183484516925440.000000"), kStringFromFloat},
    {"string as string", stringArg("Start"), reads(asString, 0), std::string("Start"), ""},
    {"index equal to the count as string", stringArg("Start"), reads(asString, 1), std::string(""),
     outOfBounds(1, 3) + notAString(1)},
};

TEST(OscMessageAccessors, ReturnTheirTableValueAfterTheirExactLines) {
    for (const AccessorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ofxOscMessage message;
        c.fill(message);
        // Capturing starts after fill, so the text holds what the accessor wrote and nothing from
        // building the message.
        testing::internal::CaptureStderr();
        const Value value = c.read(message);
        // Fetching the text also ends the capture. That must happen before the next row starts its
        // own, since GoogleTest allows one capture of a stream at a time.
        const std::string written = testing::internal::GetCapturedStderr();
        // Variants are equal when both the held type and the value agree, so int32 2 would not
        // pass for float 2.
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(written, c.expectedStderr);
    }
}

TEST(OscMessageAccessors, TypeQueriesAnswerOutOfBoundsForAMissingIndex) {
    ofxOscMessage message;
    message.addIntArg(1);
    message.addFloatArg(1.0f);
    message.addStringArg("s");
    testing::internal::CaptureStderr();
    EXPECT_EQ(message.getArgType(0), OFXOSC_TYPE_INT32);
    EXPECT_EQ(message.getArgType(1), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(message.getArgType(2), OFXOSC_TYPE_STRING);
    EXPECT_EQ(message.getArgTypeName(0), "int32");
    EXPECT_EQ(message.getArgTypeName(1), "float");
    EXPECT_EQ(message.getArgTypeName(2), "string");
    // Queries with a valid index must stay silent; the comparison with the empty string covers all
    // six calls above.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(message.getArgType(3), OFXOSC_TYPE_INDEXOUTOFBOUNDS);
    EXPECT_EQ(message.getArgType(-1), OFXOSC_TYPE_INDEXOUTOFBOUNDS);
    // One line for each query, in call order. Index 3 equals the count, the first one past the
    // end, and -1 checks the lower bound.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), outOfBounds(3, 1) + outOfBounds(-1, 1));
}

TEST(OscMessage, CopiesOwnTheirArgumentsAndClearEmptiesAddressAndArguments) {
    ofxOscMessage original;
    original.setAddress("localhost");
    original.setRemoteEndpoint("127.0.0.1", 5000);
    original.addStringArg("Goto");
    original.addIntArg(5);

    ofxOscMessage copy(original);
    // Clearing the original after the copy shows ownership: if the two shared their arguments, the
    // checks on the copy below would find them gone.
    original.clear();
    EXPECT_EQ(original.getAddress(), "");
    EXPECT_EQ(original.getNumArgs(), 0);

    EXPECT_EQ(copy.getAddress(), "localhost");
    // The sender's address and port belong to the message's state and must be copied with it.
    EXPECT_EQ(copy.getRemoteIp(), "127.0.0.1");
    EXPECT_EQ(copy.getRemotePort(), 5000);
    ASSERT_EQ(copy.getNumArgs(), 2);
    EXPECT_EQ(copy.getArgAsString(0), "Goto");
    EXPECT_EQ(copy.getArgAsInt32(1), 5);

    ofxOscMessage assigned;
    // The target already holds a float, so the assignment has to replace it. Appending would give
    // three arguments, and the one at index 1 would be the string instead of the int32.
    assigned.addFloatArg(1.0f);
    assigned = copy;
    EXPECT_EQ(assigned.getNumArgs(), 2);
    EXPECT_EQ(assigned.getArgType(1), OFXOSC_TYPE_INT32);
}

}  // namespace
