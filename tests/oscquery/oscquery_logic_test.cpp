// The OSCQuery tree from a small command table and status, the answers to queries, which
// values go out each frame, and where the session's sink sends a stream's peer's reply.
#include <gtest/gtest.h>

#include "oscquery/allowedOrigins.h"
#include "oscquery/publishedValues.h"
#include "oscquery/queryAnswers.h"
#include "oscquery/queryJson.h"
#include "oscquery/queryNodes.h"
#include "oscquery/serverHandlers.h"
#include "oscquery/webSocketClients.h"
#include "player/routingReplies.h"
#include "recording_replies.h"

namespace {

using nlohmann::json;

// Fills small command tables and status lists, turns them into a flat list of nodes with
// describeNamespace, and checks what nodeAt and answerQuery give back for paths and query strings.
// Nodes hold what stays fixed, while values live in a separate map, so most lookups need both. The
// publishing tests follow a value from the frame's status through a rate limit into the store that
// listeners drain. The remaining tests cover reply routing by port number, JSON text, and the host
// and origin checks. The handler here does nothing, because the commands are only described and
// never run.
CommandOutcome nothing(PlayerCall&) { return CommandOutcome::done(); }

// The tests depend on this shape: seek has a command beneath it, and exactly three commands sit
// under /pathorb/view, which is itself no command. Adding one there changes the count that the
// first test expects.
CommandTable smallTable() {
    CommandTable table;
    table.add({"/pathorb/seek", "n", "go to that row", nothing});
    table.add({"/pathorb/seek/fraction", "n", "go to that fraction", nothing});
    table.add({"/pathorb/load", "s[n]", "load a file", nothing});
    table.add({"/pathorb/play", "", "play", nothing});
    table.add({"/pathorb/loop", "s", "the loop mode", nothing});
    table.add({"/pathorb/view/overlay", "b", "show the overlay", nothing});
    table.add({"/pathorb/rate", "n", "the rate", nothing});
    table.add({"/pathorb/speed", "n", "the time clock's speed", nothing});
    table.add({"/pathorb/view/trail", "n", "the trail", nothing});
    table.add({"/pathorb/view/camera", "s", "the camera", nothing});
    return table;
}

// The keys loop and overlay match the last word of a command; state, row, rows and achieved match
// none, so they become nodes of their own. The explicit types matter, since row is expected to
// report type "i" because it holds an int32.
StatusPairs smallStatus(int32_t rows) {
    return {{"state", std::string("paused")}, {"row", int32_t{7}},     {"rows", rows},
            {"loop", std::string("once")},    {"overlay", int32_t{1}}, {"achieved", 12.5f}};
}

// Turns the ordered pairs into a map for lookup by key; if a key came twice, the later value would
// win.
LiveValues valuesOf(const StatusPairs& pairs) {
    LiveValues values;
    for (const auto& [key, value] : pairs) values[key] = value;
    return values;
}

// Members are initialised in the order declared, so the table must stay above the nodes built from
// it. Each test gets a fresh fixture, and a test may therefore change values without affecting
// another.
struct Tree : ::testing::Test {
    CommandTable table = smallTable();
    std::vector<QueryNode> nodes = describeNamespace(table, smallStatus(50));
    LiveValues values = valuesOf(smallStatus(50));

    // A missing path fails the test with its name but does not stop it, since gtest's ASSERT
    // macros need a function returning void. The caller then gets a null json.
    json at(const std::string& path) {
        const auto node = nodeAt(nodes, values, path);
        EXPECT_TRUE(node.has_value()) << path;
        return node.value_or(json());
    }
};

TEST_F(Tree, CommandsKeepTheirWordsTypesAndDescriptions) {
    const json seek = at("/pathorb/seek");
    EXPECT_EQ(seek["FULL_PATH"], "/pathorb/seek");
    // The table's "n" is reported as the OSC tag "f".
    EXPECT_EQ(seek["TYPE"], "f");
    // Write access alone, because no status key is called seek and there is nothing to read.
    EXPECT_EQ(seek["ACCESS"], kWriteAccess);
    EXPECT_EQ(seek["DESCRIPTION"], "go to that row");
    // With 50 rows the last row is 49, and both ends are whole numbers.
    EXPECT_EQ(seek["RANGE"], json::parse(R"([{"MIN":0,"MAX":49}])"));
    // A command with a command beneath it is a container as well.
    EXPECT_EQ(seek["CONTENTS"]["fraction"]["FULL_PATH"], "/pathorb/seek/fraction");
    EXPECT_EQ(seek["CONTENTS"]["fraction"]["RANGE"], json::parse(R"([{"MIN":0.0,"MAX":1.0}])"));
    // The optional number in "s[n]" is listed like a required one, giving "sf".
    EXPECT_EQ(at("/pathorb/load")["TYPE"], "sf");
    EXPECT_FALSE(at("/pathorb/load").contains("VALUE"));
    // A command without arguments has no TYPE at all, not an empty one.
    EXPECT_FALSE(at("/pathorb/play").contains("TYPE"));
    EXPECT_EQ(at("/pathorb/view")["CONTENTS"].size(), 3u);
    // A pure container can be neither read nor written, so it carries no ACCESS.
    EXPECT_FALSE(at("/pathorb/view").contains("ACCESS"));
}

TEST_F(Tree, StatusGivesValuesToItsCommandsAndReadOnlyNodesElsewhere) {
    const json loop = at("/pathorb/loop");
    // The access values are bits: a command that also has a status value is both readable and
    // writable.
    EXPECT_EQ(loop["ACCESS"], kReadAccess | kWriteAccess);
    EXPECT_EQ(loop["VALUE"], json::array({"once"}));
    EXPECT_EQ(loop["RANGE"][0]["VALS"], json::parse(R"(["loop","once","pingpong"])"));
    // Matched by its last word; a flag reads as true or false.
    EXPECT_EQ(at("/pathorb/view/overlay")["VALUE"], json::array({true}));
    // The status holds int32 1, but the command's "b" makes it a boolean, and OSC puts a boolean's
    // value in its tag. The row below has no such command and stays an integer.
    EXPECT_EQ(at("/pathorb/view/overlay")["TYPE"], "T");
    const json row = at("/pathorb/row");
    EXPECT_EQ(row["ACCESS"], kReadAccess);
    EXPECT_EQ(row["TYPE"], "i");
    EXPECT_EQ(row["VALUE"], json::array({7}));
    // 12.5 is exact in a float, so comparing it with a double needs no tolerance.
    EXPECT_EQ(at("/pathorb/achieved")["VALUE"], json::array({12.5}));
    EXPECT_FALSE(at("/pathorb/achieved").contains("RANGE"));
    EXPECT_EQ(at("/pathorb/state")["VALUE"], json::array({"paused"}));
    // A path that only begins like a node's is none.
    EXPECT_FALSE(nodeAt(nodes, values, "/pathorb/ro").has_value());
    // A trailing slash names the same node.
    EXPECT_EQ(at("/pathorb/row/"), row);
    EXPECT_EQ(at("/")["CONTENTS"]["pathorb"]["FULL_PATH"], "/pathorb");
}

// The spans a surface draws a fader or a menu from: the trail's follows the rows.
TEST_F(Tree, RatesTrailAndCameraHaveTheirRanges) {
    EXPECT_EQ(at("/pathorb/rate")["RANGE"], json::parse(R"([{"MIN":0.0,"MAX":1000.0}])"));
    EXPECT_EQ(at("/pathorb/speed")["RANGE"], json::parse(R"([{"MIN":0.0,"MAX":10.0}])"));
    // The trail's highest value is the row count itself, 50, one more than the highest row that
    // seek accepts; its lowest is -1.
    EXPECT_EQ(at("/pathorb/view/trail")["RANGE"], json::parse(R"([{"MIN":-1,"MAX":50}])"));
    EXPECT_EQ(at("/pathorb/view/camera")["RANGE"][0]["VALS"], json::parse(R"(["fixed","orbit","follow","fit"])"));
    // This is also false when the path has no node, so the negative check on rate relies on the
    // lookup of its range above.
    const auto followsTheRows = [&](const std::string& path) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const QueryNode& node) { return node.path == path && followsRows(node.range); });
    };
    EXPECT_TRUE(followsTheRows("/pathorb/seek"));
    EXPECT_TRUE(followsTheRows("/pathorb/view/trail"));
    EXPECT_FALSE(followsTheRows("/pathorb/rate"));
    EXPECT_EQ(pathChangedFrame("/pathorb/seek"), R"({"COMMAND":"PATH_CHANGED","DATA":"/pathorb/seek"})");
}

TEST_F(Tree, AnEmptyTableRangesTheRowsFromNothing) {
    // Only the live value changes; the nodes were built for 50 rows. The range must therefore be
    // worked out when the node is asked for, and its maximum stops at 0 instead of becoming -1.
    values["rows"] = int32_t{0};
    EXPECT_EQ(at("/pathorb/row")["RANGE"], json::parse(R"([{"MIN":0,"MAX":0}])"));
}

TEST_F(Tree, QueriesAnswerOneAttributeOrSayWhyNot) {
    // The first port is the one reported as OSC_PORT.
    const HostInfo host{"pathorb", "127.0.0.1", 12345, 12347};
    struct Case {
        const char* target;
        int status;
        const char* body;
    };
    // A known attribute that the node lacks gives 204, an unknown attribute 400 and an unknown
    // path 404. HOST_INFO is answered whatever the path. A null body means that only the status is
    // compared.
    const Case cases[] = {
        {"/pathorb/row?VALUE", 200, R"({"VALUE":[7]})"},
        {"/pathorb/seek?TYPE", 200, R"({"TYPE":"f"})"},
        {"/pathorb/play?VALUE", 204, ""},
        {"/pathorb/row?WHATEVER", 400, nullptr},
        {"/pathorb/nowhere", 404, nullptr},
        {"/pathorb/nowhere?HOST_INFO", 200, nullptr},
    };
    for (const Case& item : cases) {
        const QueryAnswer answer = answerQuery(item.target, nodes, values, host);
        EXPECT_EQ(answer.status, item.status) << item.target;
        // Comparing a std::string with a null pointer is undefined, so the check is needed.
        if (item.body) {
            EXPECT_EQ(answer.body, item.body) << item.target;
        }
    }
    const json info = json::parse(answerQuery("/?HOST_INFO", nodes, values, host).body);
    EXPECT_EQ(info["OSC_PORT"], 12345);
    EXPECT_EQ(info["OSC_TRANSPORT"], "UDP");
    EXPECT_EQ(info["EXTENSIONS"]["LISTEN"], true);
    EXPECT_EQ(info["OSC_IP"], "127.0.0.1");
    const HostInfo everywhere{"pathorb", "0.0.0.0", 12345, 12347};
    EXPECT_FALSE(hostInfoJson(everywhere).contains("OSC_IP"));
}

TEST(ValuesToPublish, ListenersGetWordsAtOnceNumbersAtMostThirtyASecondTheLatestWinning) {
    // The memory carries what was sent and when from one call to the next, so the calls below
    // depend on their order. Times are in microseconds.
    ValueMemory memory;
    const int64_t start = 1000000;
    // Both keys are new to the memory, so both go out.
    EXPECT_EQ(valuesToPublish(memory, {{"row", int32_t{1}}, {"state", std::string("paused")}}, start).listeners.size(),
              2u);
    EXPECT_TRUE(
        valuesToPublish(memory, {{"row", int32_t{1}}, {"state", std::string("paused")}}, start + 1).listeners.empty());
    // After 1000 microseconds the row's change from 1 to 2 is still too early and is held back,
    // while the word goes out at once.
    const StatusPairs soon =
        valuesToPublish(memory, {{"row", int32_t{2}}, {"state", std::string("playing")}}, start + 1000).listeners;
    ASSERT_EQ(soon.size(), 1u);
    EXPECT_EQ(soon[0].first, "state");
    // The wait counts from the row last sent, at start, and not from the 2 held back since; one
    // microsecond short is still too early.
    EXPECT_TRUE(
        valuesToPublish(memory, {{"row", int32_t{3}}}, start + kMinMicrosBetweenValueChanges - 1).listeners.empty());
    // The limit itself is late enough. Listeners go from 1 straight to 4 and never see 2 or 3.
    const StatusPairs later =
        valuesToPublish(memory, {{"row", int32_t{4}}}, start + kMinMicrosBetweenValueChanges).listeners;
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].second, ReplyValue(int32_t{4}));
}

TEST(ValuesToPublish, WhatIsReadHasEveryChangeAtOnce) {
    ValueMemory memory;
    const int64_t start = 1000000;
    EXPECT_EQ(valuesToPublish(memory, {{"rate", 30.0f}, {"row", int32_t{1}}}, start).read.size(), 2u);
    // One microsecond later the number is already there, as the rate limit applies to listeners
    // only; the unchanged row is left out.
    const StatusPairs soon = valuesToPublish(memory, {{"rate", 42.0f}, {"row", int32_t{1}}}, start + 1).read;
    ASSERT_EQ(soon.size(), 1u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(soon[0], (StatusPairs::value_type{"rate", 42.0f}));
    EXPECT_TRUE(valuesToPublish(memory, {{"rate", 42.0f}, {"row", int32_t{1}}}, start + 2).read.empty());
}

TEST(PublishedValues, ChangesPileUpWithTheLatestOfEachKey) {
    PublishedValues published;
    int told = 0;
    published.setOnChange([&] { ++told; });
    // The first list is what can be read, the second what the listeners are told.
    published.publish({{{"row", int32_t{1}}}, {{"row", int32_t{1}}}});
    const StatusPairs two{{"row", int32_t{2}}, {"state", std::string("playing")}};
    published.publish({two, two});
    published.publish({});
    // A change only to be read tells the listeners nothing.
    published.publish({{{"rate", 42.0f}}, {}});
    // Two of the four calls carried something for listeners; the empty one and the one only to be
    // read do not count.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(published.values().at("rate"), ReplyValue(42.0f));
    // Row was published as 1 and then 2 and appears once, as 2, next to state. The rate is missing
    // because it was only to be read.
    const LiveValues changes = published.takeChanges();
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.at("row"), ReplyValue(int32_t{2}));
    // Taking the changes empties them, but the current values stay readable.
    EXPECT_TRUE(published.takeChanges().empty());
    EXPECT_EQ(published.values().at("state"), ReplyValue(std::string("playing")));
}

TEST(RoutingReplies, UdpTargetsGoToTheUdpSinkAndWebSocketTargetsNeverDo) {
    RecordingReplies udp;
    RoutingReplies routing(udp);
    const ofxOscMessage pong = makeReply("/pathorb/pong", {});
    routing.send({"127.0.0.1", 9000}, pong);
    // No stream peers are attached here, so this reply reaches nobody; it must not fall through to
    // the UDP sink.
    routing.send({"127.0.0.1", webSocketTargetPort(3)}, pong);
    ASSERT_EQ(udp.log.size(), 1u);
    EXPECT_EQ(udp.log[0].target, (ReplyTarget{"127.0.0.1", 9000}));
    EXPECT_TRUE(isWebSocketTarget({"127.0.0.1", webSocketTargetPort(1)}));
    // The highest real port number still belongs to UDP.
    EXPECT_FALSE(isWebSocketTarget({"127.0.0.1", 65535}));
    // The client number survives the trip into a port and back.
    EXPECT_EQ(webSocketClientOf({"127.0.0.1", webSocketTargetPort(3)}), 3);
}

// One kind of stream's peers as the routing sink sees them: what each was sent, and those
// whose stream ended.
struct RecordedPeers : StreamPeers {
    // Keeps only the ports, in the order sent; the text itself is ignored.
    void sendToPeer(const ReplyTarget& target, std::string) override { sentTo.push_back(target.port); }
    std::vector<ReplyTarget> takeClosedPeers() override {
        std::vector<ReplyTarget> taken;
        // Swapping with an empty list hands over the closed peers and clears them, so each is
        // reported once.
        taken.swap(closed);
        return taken;
    }
    std::vector<int> sentTo;
    std::vector<ReplyTarget> closed;
};

TEST(RoutingReplies, EachKindOfStreamGetsItsOwnTargetsAndItsEndedPeersCountAsRefused) {
    RecordingReplies udp;
    RoutingReplies routing(udp);
    RecordedPeers webSockets;
    RecordedPeers tcp;
    routing.attach(StreamKind::webSocket, &webSockets);
    routing.attach(StreamKind::tcp, &tcp);
    const ofxOscMessage pong = makeReply("/pathorb/pong", {});
    const int firstTcp = streamTargetBase(StreamKind::tcp) + 1;
    // The kinds are interleaved on purpose, to show that each gets only its own targets and in the
    // order sent.
    for (const int port : {9000, webSocketTargetPort(1), firstTcp, firstTcp + 1, webSocketTargetPort(2)}) {
        routing.send({"127.0.0.1", port}, pong);
    }
    ASSERT_EQ(udp.log.size(), 1u);
    EXPECT_EQ(udp.log[0].target.port, 9000);
    EXPECT_EQ(webSockets.sentTo, (std::vector<int>{webSocketTargetPort(1), webSocketTargetPort(2)}));
    EXPECT_EQ(tcp.sentTo, (std::vector<int>{firstTcp, firstTcp + 1}));
    EXPECT_FALSE(isWebSocketTarget({"127.0.0.1", firstTcp}));
    // A peer whose stream ended comes back once as a refused target; the second call finds
    // nothing.
    tcp.closed.push_back({"127.0.0.1", firstTcp});
    EXPECT_EQ(routing.takeRefusedTargets(), (std::vector<ReplyTarget>{{"127.0.0.1", firstTcp}}));
    EXPECT_TRUE(routing.takeRefusedTargets().empty());
}

TEST(QueryJson, BytesThatAreNotUtf8AreSentEscaped) {
    // JSON text must be UTF-8, and the library's dump throws by default on a byte like 0xff. It is
    // written as the four characters \xff, whose backslash JSON then doubles.
    EXPECT_EQ(jsonText(nlohmann::json{{"VALUE", {"rec\xff"}}}), "{\"VALUE\":[\"rec\\\\xff\"]}");
    // Valid UTF-8 passes unchanged, in keys as well as in values.
    EXPECT_EQ(jsonText(nlohmann::json{{"caf\xc3\xa9", "caf\xc3\xa9"}}), "{\"caf\xc3\xa9\":\"caf\xc3\xa9\"}");
    const std::vector<QueryNode> nodes{{"/pathorb/file", "s", kReadAccess, "the file", "file", NodeRange::none}};
    // One badly encoded file name must not spoil the answer for the whole tree: 0xe9 followed by a
    // dot is not UTF-8, yet the status stays 200.
    const QueryAnswer answer = answerQuery("/", nodes, {{"file", std::string("caf\xe9.csv")}}, {});
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("caf\\\\xe9.csv"), std::string::npos);
}

TEST(AllowedOrigins, HostsOfAddressesThisMachineAndAllowedOrigins) {
    AllowedOrigins origins{{}, {"http://page.example:8080"}, {"localhost", "stage", "stage.local"}};
    // Any literal address passes, as do the machine's own names, whatever their case, port or
    // final dot. page.example passes on port 12347 although it is allowed with 8080, because only
    // the host name counts here.
    for (const char* host : {"127.0.0.1:12347", "192.0.2.7", "[::1]:12347", "localhost", "LOCALHOST.:80", "stage",
                             "stage.local:12347", "page.example:12347"}) {
        EXPECT_TRUE(hostAllowed(origins, std::string(host))) << host;
    }
    // A name that merely starts like an address or like one of the machine's names is refused, and
    // so are an empty host and an unclosed bracket.
    for (const char* host : {"elsewhere.example", "127.0.0.1.elsewhere.example:12347", "stage.example", "", "[::1"}) {
        EXPECT_FALSE(hostAllowed(origins, std::string(host))) << host;
    }
    // An absent host passes, unlike the empty one above.
    EXPECT_TRUE(hostAllowed(origins, std::nullopt));
    origins.allowed = {"*"};
    EXPECT_TRUE(hostAllowed(origins, std::string("elsewhere.example")));
}

TEST(AllowedOrigins, ProgramsTheServersOwnPagesAndThoseAllowed) {
    // A loopback server is also reached as localhost, so both spellings are its own; a server on a
    // specific address, as in the last case, has just that one.
    EXPECT_EQ(ownOrigins("127.0.0.1", 12347),
              (std::vector<std::string>{"http://127.0.0.1:12347", "http://localhost:12347"}));
    EXPECT_EQ(ownOrigins("0.0.0.0", 80), (std::vector<std::string>{"http://localhost:80", "http://127.0.0.1:80"}));
    EXPECT_EQ(ownOrigins("192.168.1.5", 12347), (std::vector<std::string>{"http://192.168.1.5:12347"}));
    const AllowedOrigins origins{ownOrigins("127.0.0.1", 12347), {"null", "http://page.example"}};
    // Unlike hosts, origins must match in full, scheme and port included: page.example with :80 is
    // refused although 80 is the default for http. No origin at all passes, an empty one does not,
    // and "null" passes only because it is listed.
    const struct {
        std::optional<std::string> origin;
        bool allowed;
    } cases[] = {{std::nullopt, true},
                 {"http://127.0.0.1:12347", true},
                 {"http://localhost:12347", true},
                 {"null", true},
                 {"http://page.example", true},
                 {"http://page.example:80", false},
                 {"http://127.0.0.1:12348", false},
                 {"https://127.0.0.1:12347", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(originAllowed(origins, c.origin), c.allowed) << c.origin.value_or("(none)");
    EXPECT_TRUE(originAllowed({{}, {kAnyOrigin}}, std::string("http://anywhere.example")));
}

TEST(RoutingReplies, WhatIsSentWhileHeldGoesInOrderOnRelease) {
    RecordingReplies udp;
    RoutingReplies routing(udp);
    // From here until release, replies are queued and do not reach the sink.
    routing.hold();
    routing.send({"127.0.0.1", 9000}, makeReply("/pathorb/pong", {}));
    routing.send({"127.0.0.1", 9001}, makeReply("/pathorb/done", {std::string("rate"), 42.0f}));
    EXPECT_TRUE(udp.log.empty());
    routing.release();
    ASSERT_EQ(udp.log.size(), 2u);
    EXPECT_EQ(udp.log[0].target.port, 9000);
    EXPECT_EQ(udp.log[1].target.port, 9001);
    // After the release a reply goes straight through again.
    routing.send({"127.0.0.1", 9002}, makeReply("/pathorb/pong", {}));
    EXPECT_EQ(udp.log.size(), 3u);
}

}  // namespace

// The placement and the up axis are menus of their words, holding the status's word.
TEST(TreeOfTheView, PlacementAndUpAreMenusOfTheirWords) {
    CommandTable table;
    table.add({"/pathorb/view/placement", "s", "the placement", nothing});
    table.add({"/pathorb/view/up", "s", "the up axis", nothing});
    const StatusPairs status = {{"placement", std::string("fit")}, {"up", std::string("y")}};
    const std::vector<QueryNode> nodes = describeNamespace(table, status);
    const LiveValues values = valuesOf(status);
    const auto placement = nodeAt(nodes, values, "/pathorb/view/placement");
    const auto up = nodeAt(nodes, values, "/pathorb/view/up");
    // Stops the test before a missing node would be dereferenced below.
    ASSERT_TRUE(placement && up);
    // The status carries only the current word, so the full menu cannot come from there.
    EXPECT_EQ((*placement)["RANGE"][0]["VALS"], json::parse(R"(["core","fit"])"));
    EXPECT_EQ((*placement)["VALUE"], json::array({"fit"}));
    EXPECT_EQ((*up)["RANGE"][0]["VALS"], json::parse(R"(["y","z"])"));
    EXPECT_EQ((*up)["VALUE"], json::array({"y"}));
}
