#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ofxOscMessage.h"

// Turns one received datagram into the messages it carries, in element order: a bare
// message, or a bundle whose elements are messages or bundles to any depth. Time tags
// are not looked at.
//
// A datagram that does not decode yields nothing at all, so that no half-read packet
// reaches the programs. A message with an argument whose tag is not i, f or s is left
// out; the other messages of its bundle are kept.
std::vector<ofxOscMessage> decodeOscDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                             int remotePort);
