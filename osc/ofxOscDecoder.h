#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ofxOscMessage.h"

// Turns one received datagram into the messages it carries, in element order: a bare
// message, or a bundle whose elements are messages or bundles to any depth. Every
// message is handed over at once, whatever its time tag; it carries the tag (the later of
// its own bundle's and the enclosing bundles', so that no message of a bundle is due
// before the bundle), and a bare message carries ofxOscMessage::kImmediately.
//
// A datagram that does not decode yields nothing at all, so that no half-read packet
// reaches the programs. A message with an argument whose tag is not i, f or s is left
// out; the other messages of its bundle are kept.
//
// Messages whose address starts with widePrefix (when one is given) are taken more
// widely, so that their receiver can answer each of them: with every argument (h, d, T
// and F with their values, the other OSC types by their type tag), and, when their
// arguments cannot all be read (no type tag string, an unknown type tag, arguments past
// the message's end), with a decode fault saying why; a bare one need not be a whole
// number of four-byte words.
std::vector<ofxOscMessage> decodeOscDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                             int remotePort, const std::string& widePrefix = {});

// The listener's limits: from a datagram longer than kNarrowDatagramLimit bytes only the
// messages under widePrefix are taken, from any datagram UDP carries
// (kLargestOscDatagram bytes).
constexpr std::size_t kNarrowDatagramLimit = 4098;
constexpr std::size_t kLargestOscDatagram = 65507;  // the largest UDP payload over IPv4

// What the listener takes from one received datagram: decodeOscDatagram's messages
// within those limits.
std::vector<ofxOscMessage> decodeReceivedDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                                  int remotePort, const std::string& widePrefix);
