#pragma once

// The player's namespace: every message under this prefix is the player's.
constexpr const char* kPlayerPrefix = "/pathorb/";

// Addresses of what the player sends: replies to a command's sender, pushes to the
// subscribers. kPlayerSends lists them all; --help and the manual list them from it.
constexpr const char* kDoneAddress = "/pathorb/done";
constexpr const char* kFailAddress = "/pathorb/fail";
constexpr const char* kStatusAddress = "/pathorb/status";
constexpr const char* kPongAddress = "/pathorb/pong";
constexpr const char* kCuedAddress = "/pathorb/cued";
constexpr const char* kNamespaceAddress = "/pathorb/namespace";
constexpr const char* kRowPushAddress = "/pathorb/row";
constexpr const char* kStatePushAddress = "/pathorb/state";
constexpr const char* kEndedPushAddress = "/pathorb/ended";
constexpr const char* kProgressPushAddress = "/pathorb/loading";
constexpr const char* kReloadedPushAddress = "/pathorb/reloaded";
constexpr const char* kReloadFailedPushAddress = "/pathorb/reload-failed";
constexpr const char* kPathRowPushAddress = "/pathorb/path/row";
constexpr const char* kPathStatePushAddress = "/pathorb/path/state";
constexpr const char* kPathIdsAddress = "/pathorb/path/ids";
constexpr const char* kPathProgressPushAddress = "/pathorb/path/loading";
// Commands (not sent: received) that the command line's options send to the program
// itself at start as well (playerOptions.h).
constexpr const char* kRateCommand = "/pathorb/rate";
constexpr const char* kClockCommand = "/pathorb/clock";
constexpr const char* kPathLoadCommand = "/pathorb/path/load";
// The id the per-path commands (/pathorb/path/...) know the main path by.
constexpr const char* kMainPathId = "main";

// The pointers refer to string literals, which live as long as the program. A message without
// arguments has "" here, not null, because printHelp reads the first character to decide whether
// to print them.
struct SentMessage {
    const char* address;
    const char* arguments;  // as --help shows them
    const char* description;
};

constexpr SentMessage kPlayerSends[] = {
    {kDoneAddress, "COMMAND [VALUES]", "a command was handled (COMMAND: its address after /pathorb/)"},
    {kFailAddress, "COMMAND REASON", "a command was refused and changed nothing"},
    {kStatusAddress, "KEY VALUE ...", "answers /pathorb/status"},
    {kPongAddress, "", "answers /pathorb/ping"},
    {kCuedAddress, "COMMAND TAG TIME",
     "a cued command runs: its bundle's time tag and the time it took effect (time tags), before its replies"},
    {kNamespaceAddress, "ADDRESS TYPETAGS DESCRIPTION", "one a command, answering /pathorb/namespace"},
    {kRowPushAddress, "ROW", "push: the row drawn, while it changes (at most 30 a second, the latest)"},
    {kStatePushAddress, "STATE", "push: waiting, playing, paused or ended, on every change"},
    {kEndedPushAddress, "ROW", "push: \"once\" reached its end"},
    {kProgressPushAddress, "FRACTION", "push: how far a load has come, 0 to 1"},
    {kReloadedPushAddress, "ROWS", "push: the watched file was loaded anew"},
    {kReloadFailedPushAddress, "REASON", "push: the watched file could not be loaded anew"},
    {kPathRowPushAddress, "ID ROW", "push: a named path's row, while it changes (at most 30 a second a path)"},
    {kPathStatePushAddress, "ID STATE", "push: a named path's state: waiting, playing or ended, on every change"},
    {kPathProgressPushAddress, "FILE FRACTION",
     "push: how far a named path's load (/pathorb/path/load, load-long) has read its file, 0 to 1"},
    {kPathIdsAddress, "ID ...", "named paths' ids, before the done of a /pathorb/path/list that one reply cannot hold"},
};
