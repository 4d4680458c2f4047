// Reply handling: which messages count as the Done reply, which ones run the start
// prompt, and what the prompt reads and sends.
#include "replies.h"

#include "console_fixture.h"

namespace {

const std::string kStartPrompt = "Enter S to start animation..";
const std::string kStarting = "Sending Message and starting Animation..";

ofxOscMessage replyWith(const std::string& text) {
    ofxOscMessage reply;
    reply.setAddress("localhost");
    reply.addStringArg(text);
    return reply;
}

class DoneTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(DoneTexts, AreRecognised) {
    bool fileLoaded = false;
    EXPECT_TRUE(takeReply(replyWith(GetParam()), fileLoaded));
    EXPECT_TRUE(fileLoaded);
}

INSTANTIATE_TEST_SUITE_P(Spellings, DoneTexts, ::testing::Values("done", "Done", "DONE"));

class OtherTexts : public ::testing::TestWithParam<const char*> {};

// Still one argument, so the start prompt runs, but the file is not counted as loaded.
TEST_P(OtherTexts, AreNotRecognised) {
    bool fileLoaded = false;
    EXPECT_TRUE(takeReply(replyWith(GetParam()), fileLoaded));
    EXPECT_FALSE(fileLoaded);
}

INSTANTIATE_TEST_SUITE_P(Texts, OtherTexts,
                         ::testing::Values("done ", " Done", "DOne", "dONE", "Done.", "", "Start", "Donee"));

TEST(Replies, WithoutExactlyOneArgumentAreIgnored) {
    ofxOscMessage doneAndMore = replyWith("Done");
    doneAndMore.addStringArg("Done");
    ofxOscMessage doneAndNumber = replyWith("Done");
    doneAndNumber.addIntArg(1);
    ofxOscMessage bare;
    bare.setAddress("Done");

    for (const ofxOscMessage& reply : {doneAndMore, doneAndNumber, bare}) {
        bool fileLoaded = false;
        EXPECT_FALSE(takeReply(reply, fileLoaded));
        EXPECT_FALSE(fileLoaded);
    }
}

// Each of the three comparisons fetches the number as text anew, and warns each time.
TEST(Replies, NumberArgumentWarnsThriceAndChangesNothing) {
    ofxOscMessage five;
    five.setAddress("localhost");
    five.addIntArg(5);
    for (bool loadedBefore : {false, true}) {
        bool fileLoaded = loadedBefore;
        ::testing::internal::CaptureStderr();
        const bool prompts = takeReply(five, fileLoaded);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(prompts);
        EXPECT_EQ(fileLoaded, loadedBefore);
        EXPECT_EQ(warnings,
                  "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument 0\n"
                  "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument 0\n"
                  "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument 0\n");
    }
}

class StartPrompt : public ConsoleTest {
protected:
    // What the update hook does with each message it takes, in arrival order.
    void receive(const std::vector<ofxOscMessage>& replies) {
        for (const ofxOscMessage& reply : replies)
            if (takeReply(reply, fileLoaded)) runStartPrompt(fileLoaded, console, sink);
    }
    bool fileLoaded = false;
};

TEST_F(StartPrompt, WaitsSilentlyUntilTheFileIsLoaded) {
    type("s\n");
    runStartPrompt(false, console, sink);
    EXPECT_TRUE(output.str().empty());
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(unread(), "s\n");
}

TEST_F(StartPrompt, AsksUntilSAndSendsStart) {
    type("x  a\nS\n");
    runStartPrompt(true, console, sink);
    EXPECT_EQ(outputLines(), (std::vector<std::string>{kStartPrompt, kStartPrompt, kStartPrompt, kStarting}));
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(partsOf(sink.sent[0]), (CommandParts{"localhost", "s", {"Start"}}));
}

TEST_F(StartPrompt, LeavesTheRestOfTheLineForLaterReads) {
    type("start\n");
    runStartPrompt(true, console, sink);
    EXPECT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(unread(), "tart\n");
}

// Before the Done reply other texts do nothing; after it, every one-argument message
// asks again and sends one more Start.
TEST_F(StartPrompt, EveryOneArgumentReplyAfterDoneAsksAgain) {
    type("s s s\n");
    receive({replyWith("hello"), replyWith("Done"), replyWith("Done"), replyWith("hello")});
    EXPECT_EQ(outputCount(kStartPrompt), 3);
    EXPECT_EQ(outputCount(kStarting), 3);
    EXPECT_EQ(sink.sent.size(), 3u);
}

// A closed input neither loops nor sends: each later prompt says so once.
TEST_F(StartPrompt, EndedInputIsReportedOncePerPromptAndSendsNothing) {
    type("x");
    receive({replyWith("Done")});
    receive({replyWith("Done")});
    EXPECT_EQ(outputCount(kStartPrompt), 3);  // before the x, after it, and for the second reply
    EXPECT_TRUE(sink.sent.empty());
    const std::vector<std::string> complaints = errorLines();
    ASSERT_EQ(complaints.size(), 2u);
    for (const std::string& line : complaints) EXPECT_NE(line.find("standard input has ended"), std::string::npos);
}

}  // namespace
