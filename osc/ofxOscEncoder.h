#pragma once

#include <cstddef>

#include "ofxOscMessage.h"

// Size of the send buffer: the largest datagram either program can build.
constexpr std::size_t kOscSendBufferSize = 16384;

// Writes message as an OSC bundle of its own (time tag 1, "immediately") into buffer and
// returns the bundle's length in bytes, or 0 when it does not fit in capacity.
std::size_t encodeOscBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity);

// Writes message as a bare OSC message (no bundle around it) into buffer and returns its
// length in bytes, or 0 when it does not fit in capacity.
std::size_t encodeOscMessage(const ofxOscMessage& message, char* buffer, std::size_t capacity);
