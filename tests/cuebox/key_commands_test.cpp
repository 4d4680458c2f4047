// The U and R keys: the prompts, the commands sent, type-ahead, and what happens when
// no whole number can be read.
#include "console_fixture.h"
#include "keyCommands.h"
#include "ofConstants.h"

namespace {

const std::string kRestarting = "Sending Message and re-starting Animation..";

class KeyCommands : public ConsoleTest {
protected:
    void press(std::initializer_list<int> keys) {
        for (int key : keys) handleKey(key, console, sink);
    }
    std::vector<CommandParts> sentParts() const {
        std::vector<CommandParts> parts;
        for (const ofxOscMessage& command : sink.sent) parts.push_back(partsOf(command));
        return parts;
    }
};

CommandParts gotoRow(const std::string& row) { return {"localhost", "si", {"Goto", row}}; }
CommandParts fpsRate(const std::string& rate) { return {"localhost", "sf", {"fps", rate}}; }

TEST_F(KeyCommands, USendsGotoWithTheLineNumber) {
    type("42\n-4\n");
    press({'u', 'U'});
    EXPECT_EQ(outputLines(),
              (std::vector<std::string>{"Enter line number..", kRestarting, "Enter line number..", kRestarting}));
    EXPECT_EQ(sentParts(), (std::vector<CommandParts>{gotoRow("42"), gotoRow("-4")}));
}

TEST_F(KeyCommands, RSendsFpsWithTheWholeNumberAsFloat) {
    type("30\n0\n");
    press({'r', 'R'});
    EXPECT_EQ(outputLines(),
              (std::vector<std::string>{"Enter fps rate..", kRestarting, "Enter fps rate..", kRestarting}));
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[0].getArgType(1), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(sentParts(), (std::vector<CommandParts>{fpsRate("30"), fpsRate("0")}));
}

// The second number waits in the input and is taken by the next key without new typing.
TEST_F(KeyCommands, NumbersTypedAheadServeLaterKeys) {
    type("7 9\n");
    press({'u', 'r'});
    EXPECT_EQ(sentParts(), (std::vector<CommandParts>{gotoRow("7"), fpsRate("9")}));
}

// R takes 12 of "12.5"; the ".5" left behind cannot start a whole number, so the next U
// reports it, drops it with the rest of its line, and sends nothing; the U after that
// reads fresh input again.
TEST_F(KeyCommands, LeftoverFractionIsReportedInsteadOfSent) {
    type("12.5\n8\n");
    press({'r', 'u', 'u'});
    EXPECT_EQ(sentParts(), (std::vector<CommandParts>{fpsRate("12"), gotoRow("8")}));
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_NE(errorLines()[0].find("line number must be a whole number"), std::string::npos) << errorLines()[0];
    EXPECT_EQ(outputLines(), (std::vector<std::string>{"Enter fps rate..", kRestarting, "Enter line number..",
                                                       "Enter line number..", kRestarting}));
}

TEST_F(KeyCommands, LettersAreReportedAndTheirLineDropped) {
    type("ten\nfive 6\n3\n");
    press({'r', 'u', 'U'});
    EXPECT_EQ(sentParts(), (std::vector<CommandParts>{gotoRow("3")}));
    ASSERT_EQ(errorLines().size(), 2u);
    EXPECT_NE(errorLines()[0].find("fps rate must be a whole number"), std::string::npos) << errorLines()[0];
}

// A number beyond 32 bits is a whole number all the same: the complaint says what is
// wrong with it. The next key reads fresh input.
TEST_F(KeyCommands, NumbersBeyond32BitsAreReportedOutOfRange) {
    type("2147483648\n-2147483649 7\n5\n");
    press({'u', 'r', 'u'});
    EXPECT_EQ(sentParts(), (std::vector<CommandParts>{gotoRow("5")}));
    ASSERT_EQ(errorLines().size(), 2u);
    EXPECT_NE(errorLines()[0].find("line number is out of range"), std::string::npos) << errorLines()[0];
    EXPECT_NE(errorLines()[1].find("fps rate is out of range"), std::string::npos) << errorLines()[1];
}

TEST_F(KeyCommands, EndedInputIsReportedOncePerKeyAndSendsNothing) {
    type("");
    press({'u', 'r', 'u'});
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(outputLines(),
              (std::vector<std::string>{"Enter line number..", "Enter fps rate..", "Enter line number.."}));
    const std::vector<std::string> complaints = errorLines();
    ASSERT_EQ(complaints.size(), 3u);
    EXPECT_NE(complaints[0].find("standard input has ended; the Goto command"), std::string::npos) << complaints[0];
    EXPECT_NE(complaints[1].find("standard input has ended; the fps command"), std::string::npos) << complaints[1];
}

// Special keys arrive with 256 added, so none of them counts as U or R.
TEST_F(KeyCommands, OtherKeysDoNothing) {
    type("5\n");
    press({'x', 's', '1', ' ', OF_KEY_ESC, OF_KEY_MODIFIER | 'u', OF_KEY_MODIFIER | 'R'});
    EXPECT_TRUE(output.str().empty());
    EXPECT_TRUE(errors.str().empty());
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(unread(), "5\n");
}

}  // namespace
