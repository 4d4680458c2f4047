#pragma once

// The player's namespace: every message under this prefix is the player's.
constexpr const char* kPlayerPrefix = "/pathorb/";

// Addresses of what the player sends.
constexpr const char* kDoneAddress = "/pathorb/done";
constexpr const char* kFailAddress = "/pathorb/fail";
constexpr const char* kStatusAddress = "/pathorb/status";
constexpr const char* kPongAddress = "/pathorb/pong";
constexpr const char* kNamespaceAddress = "/pathorb/namespace";
constexpr const char* kRowPushAddress = "/pathorb/row";
constexpr const char* kStatePushAddress = "/pathorb/state";
constexpr const char* kEndedPushAddress = "/pathorb/ended";
