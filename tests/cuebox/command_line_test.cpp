// The controller's command line: the link it sets, and what ends the program at once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commandLine.h"
#include "settings.h"

namespace {

// What one parse left behind. An empty status means the program goes on; a value is the exit
// status it ends with.
struct Outcome {
    std::optional<int> status;
    ControllerLink link;
    std::string out;
    std::string err;
};

// Runs the parser on fresh string streams and a link preset from the settings, so a test sees both
// what the options changed and what they left alone.
Outcome parse(std::vector<const char*> arguments) {
    // The program name goes in front as argv[0], so tests list only the options themselves.
    arguments.insert(arguments.begin(), "cuebox");
    Outcome outcome{std::nullopt, {kTargetHost, kCommandPort, kReplyPort}, "", ""};
    std::ostringstream out;
    std::ostringstream err;
    outcome.status = parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), outcome.link, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

TEST(CommandLine, WithoutOptionsTheLinkIsTheFixedOne) {
    const Outcome outcome = parse({});
    EXPECT_FALSE(outcome.status);
    EXPECT_EQ(outcome.link.targetHost, "localhost");
    EXPECT_EQ(outcome.link.commandPort, 12345);
    EXPECT_EQ(outcome.link.replyPort, 12346);
    EXPECT_EQ(outcome.out + outcome.err, "");
}

TEST(CommandLine, OptionsSetTheLinkInEitherSpelling) {
    const Outcome outcome = parse({"--host", "127.0.0.2", "--port=9000", "--reply-port", "9001"});
    EXPECT_FALSE(outcome.status);
    EXPECT_EQ(outcome.link.targetHost, "127.0.0.2");
    EXPECT_EQ(outcome.link.commandPort, 9000);
    EXPECT_EQ(outcome.link.replyPort, 9001);
}

TEST(CommandLine, HelpAndVersionEndAtOnceWithStatusZero) {
    // The valid option before --help does not keep help from ending the program. An empty status
    // would not equal 0 either.
    const Outcome help = parse({"--port", "9000", "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"--host", "--port", "--reply-port", "--version", "U ", "R ", "Esc", "Goto", "Done"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const Outcome version = parse({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the output begins with the name.
    EXPECT_EQ(version.out.rfind("cuebox ", 0), 0u) << version.out;
}

// Each mistake: usage on the error stream, status 2, and the link untouched.
TEST(CommandLine, MistakesGiveUsageAndStatusTwo) {
    // Besides unknown words and missing or empty values, these try both ends of the port range: 0
    // and 65536, one past the largest 16-bit number. The last value is too large even for 64 bits.
    const std::vector<std::vector<const char*>> mistakes = {
        {"--colour"}, {"extra"},          {"--port"},         {"--port", "0"},      {"--port", "65536"},
        {"--port", "12a"}, {"--reply-port=-1"}, {"--host="}, {"--port", "99999999999999999999"},
    };
    for (const auto& arguments : mistakes) {
        SCOPED_TRACE(arguments.front());
        const Outcome outcome = parse(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("usage: cuebox"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.link.commandPort, 12345);
    }
}

}  // namespace
