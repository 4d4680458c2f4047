// The start-up dialogue driven through string streams: what the user sees, what is sent,
// and what happens when the typing runs out or is not a number.
#include "console_fixture.h"
#include "startupDialogue.h"

namespace {

const std::string kConfirmPrompt = "press C to start communication..";
const std::string kRatePrompt = "Enter the required fps for the animation..";

class StartupDialogue : public ConsoleTest {
protected:
    // The whole typing is in place before the dialogue starts, so running out of text acts as the
    // end of standard input. The result is true once the dialogue got through to its command.
    bool run(const std::string& typing) {
        type(typing);
        return runStartupDialogue(console, sink);
    }
    // A function that returns a value cannot use ASSERT, so a wrong count is only recorded here.
    // The empty case gets its own result because front() on an empty vector is undefined.
    CommandParts onlySent() const {
        EXPECT_EQ(sink.sent.size(), 1u);
        return sink.sent.empty() ? CommandParts{} : partsOf(sink.sent.front());
    }
};

TEST_F(StartupDialogue, WritesEveryStepAndSendsTheFileCommand) {
    EXPECT_TRUE(run("c\n3dpoints.csv\n30\n"));
    EXPECT_EQ(outputLines(), (std::vector<std::string>{
                                 "sending osc messages tolocalhost12345",
                                 kConfirmPrompt,
                                 "Enter the file name..",
                                 kRatePrompt,
                                 "Sending Message and preparing for Animation..",
                                 "listening for osc messages on port 12346 to get file loaded trigger...",
                             }));
    // The tag f shows that the rate travels as a float; partsOf writes 30.0 as "30".
    EXPECT_EQ(onlySent(), (CommandParts{"localhost", "ssf", {"file", "3dpoints.csv", "30"}}));
    EXPECT_TRUE(errors.str().empty());
}

// What is typed up to and including the confirming character, and how many prompts that must cost.
struct ConfirmationCase {
    const char* typing;
    long prompts;
};

class ConfirmationLoop : public StartupDialogue, public ::testing::WithParamInterface<ConfirmationCase> {};

// One prompt before every character read; only c or C goes on.
TEST_P(ConfirmationLoop, PromptsOncePerCharacterUntilC) {
    // File name and rate share a line here: the name ends at the blank and the rate is read from
    // what follows.
    EXPECT_TRUE(run(std::string(GetParam().typing) + "\npoints.csv 25\n"));
    EXPECT_EQ(outputCount(kConfirmPrompt), GetParam().prompts);
    EXPECT_EQ(onlySent(), (CommandParts{"localhost", "ssf", {"file", "points.csv", "25"}}));
}

// Blanks and line ends are skipped without a prompt of their own: "s\n\n   v c" holds three
// characters to read, s, v and c, and so gives 3 prompts. In "xc" the x costs one and the c the
// second.
INSTANTIATE_TEST_SUITE_P(Typings, ConfirmationLoop,
                         ::testing::Values(ConfirmationCase{"x y c", 3}, ConfirmationCase{"C", 1},
                                           ConfirmationCase{"s\n\n   v c", 3}, ConfirmationCase{"xc", 2}));

// Only the c of "cat" is taken as confirmation, so "at" is already waiting when the file name is
// asked for.
TEST_F(StartupDialogue, RestOfTheConfirmationLineIsTheFileName) {
    EXPECT_TRUE(run("cat\n25\n"));
    EXPECT_EQ(outputCount("Enter the file name.."), 1);
    EXPECT_EQ(onlySent(), (CommandParts{"localhost", "ssf", {"file", "at", "25"}}));
}

// The second word cannot be a rate: it is reported, its line dropped, and the rate
// asked for again.
TEST_F(StartupDialogue, FileNameEndsAtABlankAndTheRestIsAskedAgainAsRate) {
    EXPECT_TRUE(run("c\nmy file.csv\n25\n"));
    EXPECT_EQ(outputCount(kRatePrompt), 2);
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_NE(errorLines()[0].find("rate must be a number"), std::string::npos) << errorLines()[0];
    EXPECT_EQ(onlySent(), (CommandParts{"localhost", "ssf", {"file", "my", "25"}}));
}

TEST_F(StartupDialogue, RateBeyondFloatIsReportedOutOfRangeAndAskedAgain) {
    // The largest float is about 3.4e38, so 4e38 and -1e39 are numbers that do not fit. The 5 is
    // dropped with the rest of its line; were it kept, it would be sent instead of 12.
    EXPECT_TRUE(run("c\npoints.csv\n4e38\n-1e39 5\n12\n"));
    EXPECT_EQ(outputCount(kRatePrompt), 3);
    ASSERT_EQ(errorLines().size(), 2u);
    for (const std::string& line : errorLines()) EXPECT_NE(line.find("rate is out of range"), std::string::npos) << line;
    EXPECT_EQ(onlySent(), (CommandParts{"localhost", "ssf", {"file", "points.csv", "12"}}));
}

TEST_F(StartupDialogue, RateIsAskedUntilItIsANumber) {
    // Two words on one line cost a single complaint, because the line is dropped as a whole. The
    // lone point has no digit and costs the second, so 12 answers the third prompt.
    EXPECT_TRUE(run("c\npoints.csv\nfast please\n.\n12\n"));
    EXPECT_EQ(outputCount(kRatePrompt), 3);
    EXPECT_EQ(errorLines().size(), 2u);
    EXPECT_EQ(onlySent(), (CommandParts{"localhost", "ssf", {"file", "points.csv", "12"}}));
}

struct RateCase {
    const char* typed;
    float sent;
};

class RateForms : public StartupDialogue, public ::testing::WithParamInterface<RateCase> {};

// Argument 2 is the rate, after "file" and the name. Exact comparison works because each rate in
// the list has an exact float value.
TEST_P(RateForms, RateIsSentAsTyped) {
    EXPECT_TRUE(run(std::string("c\n3dpoints.csv\n") + GetParam().typed + "\n"));
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].getArgType(2), OFXOSC_TYPE_FLOAT);
    EXPECT_EQ(sink.sent[0].getArgAsFloat(2), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Typings, RateForms,
                         ::testing::Values(RateCase{"12.5", 12.5f}, RateCase{"25", 25.0f}, RateCase{"1e2", 100.0f},
                                           RateCase{"-3", -3.0f}, RateCase{"0", 0.0f}));

class InputEndsEarly : public StartupDialogue, public ::testing::WithParamInterface<const char*> {};

// Wherever the typing runs out, nothing is sent and one line says why.
TEST_P(InputEndsEarly, SendsNothingAndSaysSoOnce) {
    EXPECT_FALSE(run(GetParam()));
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(outputCount("Sending Message and preparing for Animation.."), 0);
    const std::vector<std::string> lines = errorLines();
    ASSERT_FALSE(lines.empty());
    // A rejected rate such as "fast" leaves its own complaint first, so the end of input is looked
    // for in the last line, and the count below makes sure it is mentioned once.
    EXPECT_NE(lines.back().find("standard input ended"), std::string::npos) << lines.back();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("standard input") != std::string::npos; }),
              1);
}

// The typing stops in turn before the confirmation, the file name and the rate, then after a
// rejected rate, and last at a minus sign with no digits behind it.
INSTANTIATE_TEST_SUITE_P(Typings, InputEndsEarly,
                         ::testing::Values("", "x y", "c\n", "c\n3dpoints.csv\n", "c\n3dpoints.csv\nfast\n",
                                           "c\n3dpoints.csv\n-"));

}  // namespace
