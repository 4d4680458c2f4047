#pragma once

#include <cstddef>

#include "ofxOscMessage.h"

// Size of the send buffer: the largest datagram either program builds.
constexpr std::size_t kOscSendBufferSize = 16384;

// Writes message as an OSC bundle of its own (time tag 1, "immediately") into buffer and
// returns the bundle's length in bytes, or 0 when it does not fit in capacity. Its strings
// are written as they are: this is the programs' own link (the file command carries the
// name as typed).
std::size_t encodeOscBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity);

// Writes message as a bare OSC message (no bundle around it), as the visualizer answers
// its peers, and returns its length in bytes. Its strings quote outside text, so each is
// written as validUtf8 (oscText.h) makes it; and a message longer than capacity is
// answered all the same: its longest string arguments are cut, each to the same length,
// ending in "...", until it fits. 0 only when even with every string cut it does not fit.
std::size_t encodeOscMessage(const ofxOscMessage& message, char* buffer, std::size_t capacity);

// The length encodeOscMessage would write with no limit: its strings as written, uncut.
std::size_t oscMessageSize(const ofxOscMessage& message);
