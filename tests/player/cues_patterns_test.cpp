// OSC address patterns (a table of patterns and addresses, and the malformed ones), the
// dispatcher running every command a pattern reaches, and cues: the queue's order and
// bounds on a scripted clock, and a cue's run through the dispatcher with its timing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "osc_message.h"
#include "player/addressPattern.h"
#include "player/cueCommands.h"
#include "player/cueQueue.h"
#include "player/dispatch.h"
#include "player/registry.h"
#include "player/statusReport.h"
#include "point_tables.h"
#include "session.h"
#include "state.h"

namespace {

// One row of the match table. A match has to cover the whole address, so /pathorb/play against the
// shorter /pathorb/pla is a row expecting false.
struct PatternCase {
    const char* pattern;
    const char* address;
    bool matches;
};

TEST(AddressPattern, MatchesAsOsc10Defines) {
    const PatternCase cases[] = {
        {"/pathorb/play", "/pathorb/play", true},
        {"/pathorb/play", "/pathorb/pla", false},
        {"/pathorb/p?ay", "/pathorb/play", true},
        {"/pathorb/p?ay", "/pathorb/pay", false},
        {"/pathorb/?", "/pathorb/ab", false},
        {"/pathorb/*", "/pathorb/play", true},
        {"/pathorb/*", "/pathorb/seek/fraction", false},  // no wildcard crosses a slash
        {"/pathorb/*/*", "/pathorb/seek/fraction", true},
        {"/pathorb/seek*", "/pathorb/seek", true},  // a star matches nothing too
        {"/pathorb/*ay", "/pathorb/play", true},
        {"/pathorb/*a*y*", "/pathorb/play", true},
        {"/pathorb/*x", "/pathorb/play", false},
        {"/*/ping", "/pathorb/ping", true},
        {"/*", "/pathorb/ping", false},
        {"/pathorb/[ps]lay", "/pathorb/play", true},
        {"/pathorb/[a-o]lay", "/pathorb/play", false},
        {"/pathorb/[a-z]lay", "/pathorb/play", true},
        {"/pathorb/[!a-o]lay", "/pathorb/play", true},
        {"/pathorb/[!p]lay", "/pathorb/play", false},
        {"/pathorb/a[-]b", "/pathorb/a-b", true},  // a dash first or last is itself
        {"/pathorb/a[b-]", "/pathorb/a-", true},
        {"/pathorb/{play,pause}", "/pathorb/pause", true},
        {"/pathorb/{play,pause}", "/pathorb/stop", false},
        {"/pathorb/{pl,p}ay", "/pathorb/pay", true},  // each word is tried
        {"/pathorb/st{,e}p", "/pathorb/stp", true},   // an empty word
        {"/pathorb/{seek}/fraction", "/pathorb/seek/fraction", true},
        {"/pathorb/*{k,p}", "/pathorb/seek", true},
        {"/pathorb/[*]", "/pathorb/*", true},  // inside brackets a star is itself
    };
    for (const PatternCase& c : cases) {
        std::string fault;
        const auto pattern = AddressPattern::parse(c.pattern, fault);
        // An assertion rather than an expectation, because the next line dereferences the result.
        // A row that fails to parse ends the test here, with the parser's own reason in the
        // output.
        ASSERT_TRUE(pattern) << c.pattern << ": " << fault;
        EXPECT_EQ(pattern->matches(c.address), c.matches) << c.pattern << " against " << c.address;
    }
}

TEST(AddressPattern, MalformedPatternsAreRefusedSayingWhy) {
    // Positions in the reasons count from zero over the whole pattern: "/pathorb/" fills 0 to 8,
    // so a bracket straight after it is at 9, and one after "play" is at 13. A fault inside a
    // group is reported at the group's opening bracket, not at the offending character. The last
    // row is the nine-byte prefix plus a full limit's worth of stars, so it is refused for its
    // length alone.
    const std::pair<std::string, std::string> cases[] = {
        {"/pathorb/[play", "\"[\" at 9 is not closed"},
        {"/pathorb/{play,pause", "\"{\" at 9 is not closed"},
        {"/pathorb/play]", "\"]\" at 13 closes nothing"},
        {"/pathorb/play}", "\"}\" at 13 closes nothing"},
        {"/pathorb/{a,{b}}", "\"{\" at 9 holds \"{\""},
        {"/pathorb/[a/b]", "\"[\" at 9 holds \"/\""},
        {"/pathorb/{seek/fraction}", "\"{\" at 9 holds \"/\""},
        {"/pathorb/[]", "\"[\" at 9 lists no character"},
        {"/pathorb/[!]", "\"[\" at 9 lists no character"},
        {"/pathorb/" + std::string(kLongestAddressPattern, '*'), "longer than 1024 bytes"},
    };
    for (const auto& [text, why] : cases) {
        // A fresh string for each row, so that a reason left by one row cannot pass for the next
        // one's.
        std::string fault;
        EXPECT_FALSE(AddressPattern::parse(text, fault)) << text;
        EXPECT_EQ(fault, why) << text;
    }
}

TEST(AddressPattern, ManyStarsMatchInTimeProportionalToTheirLength) {
    // A backtracking matcher takes ages over this; the one here is done at once.
    std::string fault;
    std::string text = "/";
    for (int i = 0; i < 200; ++i) text += "*a";
    const auto pattern = AddressPattern::parse(text + "b/*", fault);
    ASSERT_TRUE(pattern);
    // The first part of this address is 300 times "a" with no "b" to end on, so every way of
    // sharing the letters among the stars fails. This is the costly case for a matcher that tries
    // them one by one. Nothing here measures time, so a slow matcher would show as a test that
    // hangs.
    EXPECT_FALSE(pattern->matches("/" + std::string(300, 'a') + "/b"));
    // The same letters with the closing "b" present: 200 of the 300 meet the literal letters, the
    // stars absorb the other 100, and the final star takes the second part.
    EXPECT_TRUE(pattern->matches("/" + std::string(300, 'a') + "b/b"));
}

TEST(PlayerRouting, PatternsReachThePlayerWhenTheirFirstPartMatchesItsWord) {
    const std::pair<const char*, bool> cases[] = {
        {"/pathorb/ping", true},     {"/pathorb/[", true}, {"/*/ping", true}, {"/p?thorb/ping", true},
        {"/{a,pathorb}/ping", true}, {"localhost", false}, {"/*", false},     {"/[!p]*/ping", false},
        {"/other/ping", false},      {"/[/ping", false},   {"*", false},
    };
    for (const auto& [address, player] : cases) EXPECT_EQ(isPlayerAddress(address), player) << address;
}

// What the player sends, as the messages themselves (cued times are time tags).
class KeptReplies : public PlayerReplies {
public:
    // The target is ignored and the message copied, so tests can look at arguments after the call
    // that sent them has returned.
    void send(const ReplyTarget&, const ofxOscMessage& message) override { sent.push_back(message); }
    // Shortens each reply to its address, plus the first argument when that is a string: a reply
    // to play reads "/pathorb/done play", while a pong reads as the bare address. Further
    // arguments, such as a failure's reason, have to be read from the kept messages.
    std::vector<std::string> addressesAndWords() const {
        std::vector<std::string> out;
        for (const ofxOscMessage& m : sent) {
            out.push_back(m.getAddress() + (m.getNumArgs() > 0 && m.getArgType(0) == OFXOSC_TYPE_STRING
                                                ? " " + m.getArgAsString(0)
                                                : ""));
        }
        return out;
    }
    std::vector<ofxOscMessage> sent;
};

// Each message gets the same reply endpoint, so messages count as one sender's unless a test sets
// another. Without a tag argument the message is for immediate handling and is not held as a cue.
ofxOscMessage messageTo(const std::string& address, uint64_t tag = ofxOscMessage::kImmediately) {
    ofxOscMessage message = makeMessage(address, {}, ReplyTarget{"127.0.0.1", 40000});
    message.setTimeTag(tag);
    return message;
}

VisualizerState tenRows() {
    VisualizerState state = tableOfRows(10);
    state.playbackFps = 30.0;
    state.animationStarted = true;
    return state;
}

// A message the queue keeps whatever its routing: the queue orders, it does not route.
RoutedMessage unrouted(ofxOscMessage message) { return RoutedMessage(std::move(message), Routing{}); }

// Fixture with two ways in: dispatch runs a message at once, as if it were due, and arrive offers
// it to the arrival step, which may hold it for the queue. Both answer through the same kept
// replies.
class PlayerWithCues : public ::testing::Test {
protected:
    // As the update hook routes a message on arrival.
    RoutedMessage routed(ofxOscMessage message) { return routeMessage(std::move(message), session.registry.commands); }

    std::vector<std::string> dispatch(const ofxOscMessage& message, const CueTiming* cue = nullptr) {
        // Cleared first, so the result holds this call's replies alone. Tests that go through
        // arrive and settle read the kept replies directly, and there they pile up until something
        // clears them.
        replies.sent.clear();
        PlayerContext context = session.context(1000000);
        dispatchPlayerMessage(message, context, cue);
        return replies.addressesAndWords();
    }

    // Reads the count from the gathered status pairs instead of asking the queue, so the reported
    // value is tested along with it. Messages still held in an unfinished bundle are not in this
    // count.
    int32_t statusCues() {
        PlayerContext context = session.context(1000000);
        for (const auto& [key, value] : gatherStatus(session.registry.status, context)) {
            if (key == "cues") return std::get<int32_t>(value);
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and -1 returned, which no expected count equals.
        ADD_FAILURE() << "no cues pair";
        return -1;
    }

    // As the update hook takes a message on arrival.
    bool arrive(ofxOscMessage message) { return arriving.take(routed(std::move(message)), kNow); }

    // A time tag has whole seconds in its upper 32 bits and the fraction in its lower 32, so this
    // is an exact second and kNow + 1 is the smallest possible step ahead, 2^-32 s.
    static constexpr uint64_t kNow = 0xe000000000000000ull;
    // The order of these members matters: they are initialised in the order declared, the session
    // is built from the state and the replies, and the arrival step from the session's queue.
    VisualizerState visualizer = tenRows();
    KeptReplies replies;
    Session session{visualizer, replies};
    ArrivingCues arriving{session.cues, replies};
};

using Words = std::vector<std::string>;

TEST_F(PlayerWithCues, APatternRunsEveryCommandItReachesInTableOrder) {
    // The pattern names pause first, yet play answers first, because the command table sets the
    // order. Pause therefore runs last and the player ends up paused, as the next line checks.
    EXPECT_EQ(dispatch(messageTo("/pathorb/{pause,play}")), (Words{"/pathorb/done play", "/pathorb/done pause"}));
    EXPECT_TRUE(session.player.paused);
    EXPECT_EQ(dispatch(messageTo("/*/ping")), (Words{"/pathorb/pong"}));
    EXPECT_EQ(dispatch(messageTo("/pathorb/p?ng")), (Words{"/pathorb/pong"}));
    EXPECT_EQ(dispatch(messageTo("/pathorb/[r]ate")).back(), "/pathorb/fail rate");  // checked on its own
    // Each checks its own arguments: play takes none, seek wants a number.
    EXPECT_EQ(dispatch(messageTo("/pathorb/{play,seek}")), (Words{"/pathorb/done play", "/pathorb/fail seek"}));
    // Play took effect although seek failed in the same message. Commands dispatched directly
    // stand alone, unlike a bundle of cues, which is refused whole on arrival.
    EXPECT_FALSE(session.player.paused);
    // The reply names the command that was reached, seek/fraction, and not the pattern text that
    // reached it.
    ofxOscMessage seekHalf = messageTo("/pathorb/s[e]ek/fraction");
    seekHalf.addFloatArg(0.5f);
    EXPECT_EQ(dispatch(seekHalf), (Words{"/pathorb/done seek/fraction"}));
}

TEST_F(PlayerWithCues, PatternsThatReachNothingOrAreMalformedFail) {
    const struct {
        const char* address;
        const char* reply;
        const char* reason;
    } cases[] = {
        {"/pathorb/nothing*", "/pathorb/fail nothing*", "unknown address /pathorb/nothing*"},
        {"/*/nothing", "/pathorb/fail /*/nothing", "unknown address /*/nothing"},
        {"/pathorb/{play", "/pathorb/fail {play", "malformed address pattern /pathorb/{play: \"{\" at 9 is not closed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dispatch(messageTo(c.address)), (Words{c.reply})) << c.address;
        EXPECT_EQ(replies.sent.back().getArgAsString(1), c.reason);
    }
    EXPECT_FALSE(session.player.paused);
}

TEST_F(PlayerWithCues, ACueRunsWithItsTimingBeforeEachReply) {
    // The second value is when the cue was applied, 0x1000 units of 2^-32 s after its tag, or just
    // under a microsecond. Differing values let the checks below tell the two arguments apart.
    const CueTiming timing{0xe000000100000000ull, 0xe000000100001000ull};
    // Passing the timing is what adds the cued replies. One precedes the answer of each command
    // reached, so a pattern reaching two commands gives four replies.
    EXPECT_EQ(dispatch(messageTo("/pathorb/{pause,ping}", timing.tag), &timing),
              (Words{"/pathorb/cued pause", "/pathorb/done pause", "/pathorb/cued ping", "/pathorb/pong"}));
    const ofxOscMessage& cued = replies.sent[0];
    // Asserted before the arguments are read by index: the command's word, the tag, then the time
    // applied.
    ASSERT_EQ(cued.getNumArgs(), 3);
    EXPECT_EQ(cued.getArgAsTimeTag(1), timing.tag);
    EXPECT_EQ(cued.getArgAsTimeTag(2), timing.applied);
}

TEST_F(PlayerWithCues, PlayerMessagesTaggedAheadWaitAndCanBeCleared) {
    // The controller's messages and those due are for now, whatever their tag.
    EXPECT_FALSE(arrive(messageTo("localhost", kNow + 1)));
    // A tag equal to the present is already due, so a message must be strictly ahead of it to
    // wait.
    EXPECT_FALSE(arrive(messageTo("/pathorb/pause", kNow)));
    EXPECT_FALSE(arrive(messageTo("/pathorb/pause")));
    EXPECT_TRUE(arrive(messageTo("/pathorb/pause", kNow + 1)));
    EXPECT_TRUE(arrive(messageTo("/*/play", kNow + 2)));
    // Nothing further arrives to show that the last bundle is complete, so settle closes it.
    // Without this the play cue would still be held back and the count would be 1.
    arriving.settle();
    EXPECT_TRUE(replies.sent.empty());
    EXPECT_EQ(statusCues(), 2);
    EXPECT_EQ(dispatch(messageTo("/pathorb/cues/clear")), (Words{"/pathorb/done cues/clear"}));
    // The reply to a clear carries the number of cues dropped after its word.
    EXPECT_EQ(replies.sent.back().getArgAsInt32(1), 2);
    EXPECT_EQ(statusCues(), 0);
}

TEST_F(PlayerWithCues, ABundleIsThroughWhenAnotherSenderOrTagComes) {
    ofxOscMessage otherSender = messageTo("/pathorb/play", kNow + 1);
    otherSender.setRemoteEndpoint("127.0.0.1", 40001);
    EXPECT_TRUE(arrive(messageTo("/pathorb/ping", kNow + 1)));
    // False means the message is for handling now. It neither joins the open bundle nor closes it,
    // so the pause below still joins the ping.
    EXPECT_FALSE(arrive(messageTo("localhost", kNow + 1)));  // the controller's, of the same bundle
    EXPECT_EQ(statusCues(), 0) << "kept only once the bundle is through";
    EXPECT_TRUE(arrive(messageTo("/pathorb/pause", kNow + 1)));
    EXPECT_TRUE(arrive(otherSender));
    // The other sender's message closed the first bundle, so ping and pause are counted while that
    // message itself is held. The next tag then closes its bundle, for 3.
    EXPECT_EQ(statusCues(), 2);
    EXPECT_TRUE(arrive(messageTo("/pathorb/ping", kNow + 2)));
    EXPECT_EQ(statusCues(), 3);
    // Even a message that is not held closes the open bundle, bringing the count to 4. The clear
    // has only arrived here and is not dispatched, so nothing is dropped.
    EXPECT_FALSE(arrive(messageTo("/pathorb/cues/clear")));  // finds the bundle before it kept
    EXPECT_EQ(statusCues(), 4);
}

// Two datagrams from one sender with one tag are two bundles: the one that cannot run is
// refused, the other kept.
TEST_F(PlayerWithCues, EachDatagramIsABundleOfItsOwn) {
    ofxOscMessage broken = messageTo("/pathorb/{play", kNow + 1);
    ofxOscMessage fine = messageTo("/pathorb/pause", kNow + 1);
    // Sender and tag are the same for both messages, so the differing first number is all that
    // separates the bundles. As one bundle, the broken message would take the good one down with
    // it.
    broken.setDatagram(7, 64);
    fine.setDatagram(8, 64);
    // True says only that the message was taken, not that it will be kept. The refusal is sent
    // once its bundle closes.
    EXPECT_TRUE(arrive(broken));
    EXPECT_TRUE(arrive(fine));
    arriving.settle();
    EXPECT_EQ(statusCues(), 1);
    EXPECT_EQ(replies.addressesAndWords(), (Words{"/pathorb/fail {play"}));
}

TEST_F(PlayerWithCues, ABundlePastTheCountIsRefusedWholeSayingWhy) {
    // Fills the queue to one short of its limit, 1023 of 1024, with cues that form a single
    // bundle.
    for (std::size_t i = 0; i + 1 < kMostCues; ++i) ASSERT_TRUE(arrive(messageTo("/pathorb/ping", kNow + 1)));
    arriving.settle();
    EXPECT_TRUE(replies.sent.empty());
    ofxOscMessage seek = messageTo("/pathorb/seek", kNow + 2);
    seek.addIntArg(0);
    ofxOscMessage rate = messageTo("/pathorb/rate", kNow + 2);
    rate.addFloatArg(5.0f);
    // Three messages where one place is left. The first would fit alone, but it is refused with
    // the others. The pattern reaches two commands and gets a failure for each, hence four replies
    // to three messages.
    for (const ofxOscMessage& message : {seek, messageTo("/pathorb/{play,pause}", kNow + 2), rate}) {
        ASSERT_TRUE(arrive(message));
    }
    arriving.settle();
    EXPECT_EQ(replies.addressesAndWords(),
              (Words{"/pathorb/fail seek", "/pathorb/fail play", "/pathorb/fail pause", "/pathorb/fail rate"}));
    for (const ofxOscMessage& fail : replies.sent) EXPECT_EQ(fail.getArgAsString(1), "too many waiting cues (1024)");
    // The refusal left the earlier cues untouched.
    EXPECT_EQ(statusCues(), static_cast<int32_t>(kMostCues) - 1);
    ASSERT_TRUE(arrive(messageTo("/pathorb/ping", kNow + 1)));
    arriving.settle();
    EXPECT_EQ(statusCues(), static_cast<int32_t>(kMostCues)) << "one more still fits";
}

TEST_F(PlayerWithCues, ABundleWithAMessageThatCannotRunIsRefusedWholeOnArrival) {
    ofxOscMessage seekText = messageTo("/pathorb/seek", kNow + 1);
    seekText.addStringArg("five");
    ofxOscMessage undecoded = messageTo("/pathorb/ping", kNow + 1);
    undecoded.setDecodeFault("the message has no type tag string");
    // Each row holds one message that cannot run, with the failures and reasons it alone should
    // give. In the last row only seek is at fault, so play, reached by the same pattern, gets the
    // bundle's reason instead of one of its own.
    const struct {
        ofxOscMessage message;
        Words fails;
        std::vector<std::string> reasons;
    } cases[] = {
        {messageTo("/pathorb/{play", kNow + 1),
         {"/pathorb/fail {play"},
         {"malformed address pattern /pathorb/{play: \"{\" at 9 is not closed"}},
        {messageTo("/pathorb/nothing", kNow + 1), {"/pathorb/fail nothing"}, {"unknown address /pathorb/nothing"}},
        {messageTo("/*/nothing*", kNow + 1), {"/pathorb/fail /*/nothing*"}, {"unknown address /*/nothing*"}},
        {seekText, {"/pathorb/fail seek"}, {"argument 1 must be a number, got string"}},
        {undecoded, {"/pathorb/fail ping"}, {"the message has no type tag string"}},
        {messageTo("/pathorb/{play,seek}", kNow + 1),
         {"/pathorb/fail play", "/pathorb/fail seek"},
         {kRefusedWithItsBundle, "expects a number, got 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.getAddress());
        replies.sent.clear();
        // The bad message is placed between two good ones, so the test covers messages both before
        // and after it in the bundle.
        ASSERT_TRUE(arrive(messageTo("/pathorb/play", kNow + 1)));
        ASSERT_TRUE(arrive(c.message));
        ASSERT_TRUE(arrive(messageTo("/pathorb/pause", kNow + 1)));
        arriving.settle();
        // Failures come in arrival order, the good neighbours included. For the last row that
        // makes play, play, seek, pause.
        Words expected{"/pathorb/fail play"};
        expected.insert(expected.end(), c.fails.begin(), c.fails.end());
        expected.push_back("/pathorb/fail pause");
        EXPECT_EQ(replies.addressesAndWords(), expected);
        std::vector<std::string> reasons;
        for (const ofxOscMessage& fail : replies.sent) reasons.push_back(fail.getArgAsString(1));
        // The neighbours are told that their bundle was refused, and only the message at fault
        // gets the specific reason.
        std::vector<std::string> expectedReasons{kRefusedWithItsBundle};
        expectedReasons.insert(expectedReasons.end(), c.reasons.begin(), c.reasons.end());
        expectedReasons.push_back(kRefusedWithItsBundle);
        EXPECT_EQ(reasons, expectedReasons);
        // Besides proving that no part was kept, this means the next row starts from an empty
        // queue.
        EXPECT_EQ(statusCues(), 0);
    }
}

// The queue on a scripted clock: tags in order, arrival order among equal tags, nothing
// before its tag, a cue that may not go yet keeping its place.
TEST(CueQueue, ReleasesAtTheirTagsInOrder) {
    CueQueue queue;
    const uint64_t t = 0xe000000000000000ull;
    for (const auto& [address, tag] :
         std::vector<std::pair<std::string, uint64_t>>{{"c", t + 30}, {"a", t + 10}, {"b1", t + 20}, {"b2", t + 20}}) {
        // An empty string from add means the cue was kept; otherwise the string is the reason for
        // refusing it.
        ASSERT_EQ(queue.add(unrouted(messageTo(address, tag))), "");
    }
    std::vector<std::string> released;
    const auto keep = [&](const ofxOscMessage& m) { released.push_back(m.getAddress()); };
    const auto always = [](const ofxOscMessage&) { return true; };
    // One unit before the earliest tag nothing may go. The next call, at exactly t + 10, shows
    // that a tag equal to the clock is due.
    queue.releaseDue(t + 9, always, keep);
    EXPECT_TRUE(released.empty());
    queue.releaseDue(t + 10, always, keep);
    EXPECT_EQ(released, (std::vector<std::string>{"a"}));
    // b1 may not go yet: b2 goes, b1 stays until it may.
    queue.releaseDue(
        t + 25, [](const ofxOscMessage& m) { return m.getAddress() != "b1"; }, keep);
    EXPECT_EQ(released, (std::vector<std::string>{"a", "b2"}));
    // b1 was held back by the condition and c by its tag, t + 30 against a clock of t + 25.
    EXPECT_EQ(queue.size(), 2u);
    queue.releaseDue(t + 1000, always, keep);
    EXPECT_EQ(released, (std::vector<std::string>{"a", "b2", "b1", "c"}));
    EXPECT_EQ(queue.size(), 0u);
    // Released cues must give their bytes back, or the byte limit would slowly use itself up.
    EXPECT_EQ(queue.heldBytes(), 0u);
}

TEST(CueQueue, AHandlerMayClearTheQueueWhileItReleases) {
    CueQueue queue;
    const uint64_t t = 0xe000000000000000ull;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(queue.add(unrouted(messageTo("x", t))), "");
    int handled = 0;
    queue.releaseDue(
        t, [](const ofxOscMessage&) { return true; },
        [&](const ofxOscMessage&) {
            ++handled;
            queue.clear();
        });
    // All three cues were due in this call, but the first handler emptied the queue. The release
    // has to look at the queue afresh after each handler and not walk on through cues that are
    // gone.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(CueQueue, RefusesBeyondItsBytesCountingStringsAndBlobs) {
    ofxOscMessage text = messageTo("/pathorb/load", 0xe000000000000000ull);
    text.addStringArg(std::string(60000, 'x'));  // as a wide datagram carries it
    ofxOscMessage blob = messageTo("/pathorb/append/blob", 0xe000000000000000ull);
    blob.addIntArg(3);
    // The length is given explicitly, so the zero bytes count in full and do not end the string.
    blob.addBlobArg(std::string(60000, '\0'));
    for (const ofxOscMessage& large : {text, blob}) {
        SCOPED_TRACE(large.getAddress());
        EXPECT_GT(cueBytes(large), 60000u);
        CueQueue queue;
        std::size_t taken = 0;
        while (queue.add(unrouted(large)).empty()) ++taken;
        // The queue takes as many as fit whole. Each counts more than 60000 bytes, so at most 69
        // fit in 4194304.
        EXPECT_EQ(taken, kMostCueBytes / cueBytes(large));
        EXPECT_LE(queue.heldBytes(), kMostCueBytes);
        // The loop above ended on a refusal, and asking again gives the same answer, so a refused
        // cue leaves nothing behind in the byte count.
        EXPECT_EQ(queue.add(unrouted(large)), "waiting cues would hold more than 4194304 bytes");
        EXPECT_EQ(queue.add(unrouted(messageTo("/pathorb/ping", 1))), "");  // a small one still fits
    }
}

TEST(CueQueue, KeepsABundleWholeOrNotAtAll) {
    CueQueue queue;
    const uint64_t t = 0xe000000000000000ull;
    // Leaves two places, at 1022 cues. A bundle of three would make 1025 and is refused without
    // filling those places, then a bundle of two reaches the limit exactly.
    for (std::size_t i = 0; i + 2 < kMostCues; ++i) ASSERT_EQ(queue.add(unrouted(messageTo("x", t))), "");
    const std::vector<RoutedMessage> three(3, unrouted(messageTo("y", t)));
    EXPECT_EQ(queue.add(three), "too many waiting cues (1024)");
    EXPECT_EQ(queue.size(), kMostCues - 2);
    EXPECT_EQ(queue.add(std::vector<RoutedMessage>(2, unrouted(messageTo("y", t)))), "");
    EXPECT_EQ(queue.size(), kMostCues);
    // The bytes alike: a bundle that would pass them is kept not in part.
    CueQueue bytes;
    ofxOscMessage large = messageTo("/pathorb/load", t);
    // Three such strings come to 4194303 bytes, one under the limit, so whatever else a cue counts
    // takes three of them over it. With one already held, either cue of the pair would fit alone
    // but not both.
    large.addStringArg(std::string(kMostCueBytes / 3, 'x'));
    ASSERT_EQ(bytes.add(unrouted(large)), "");
    EXPECT_EQ(bytes.add(std::vector<RoutedMessage>(2, unrouted(large))),
              "waiting cues would hold more than 4194304 bytes");
    EXPECT_EQ(bytes.size(), 1u);
}

TEST(CueQueue, TimeTagsCountTheWallClockAsNtpDoes) {
    using namespace std::chrono;
    // 1970-01-01 is 2208988800 s after NTP's epoch; half a second is 2^31.
    EXPECT_EQ(timeTagOf(system_clock::time_point{}), 2208988800ull << 32);
    // 1500 ms is one whole second, added to the upper half, and half a second, which is 2^31 of
    // the 2^32 units in the lower half.
    EXPECT_EQ(timeTagOf(system_clock::time_point{milliseconds(1500)}), ((2208988801ull) << 32) + (1ull << 31));
    EXPECT_DOUBLE_EQ(timeTagSeconds((2208988801ull << 32) + (1ull << 31)), 2208988801.5);
    // Never before the moment it reads.
    const auto moment = system_clock::time_point{nanoseconds(1)};
    // One nanosecond is about 4.29 units of 2^-32 s, so even this small step has to show in the
    // fraction and may not be rounded away to the whole second.
    EXPECT_GT(timeTagOf(moment), 2208988800ull << 32);
}

}  // namespace
