#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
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
// Messages whose address starts with the wide prefix (when one is given), or that the
// wide rule takes (when one is given: address patterns, say), are taken more widely, so
// that their receiver can answer each of them: with every argument (h, d, T, F and b with
// their values, the other OSC types by their type tag), and, when their arguments cannot
// all be read (no type tag string, an unknown type tag, arguments past the message's
// end), with a decode fault saying why; a bare one need not be a whole number of
// four-byte words.
struct WideAddresses {
    // A prefix alone converts to the addresses under it.
    WideAddresses() = default;
    WideAddresses(std::string prefix) : prefix(std::move(prefix)) {}
    WideAddresses(const char* prefix) : prefix(prefix) {}

    // Whether the message whose address is the text up to its first zero byte is taken widely.
    bool takes(const char* data, std::size_t size) const;
    bool any() const { return !prefix.empty() || static_cast<bool>(rule); }

    std::string prefix;
    // Called on the listener's thread: it must touch no state that another thread writes.
    std::function<bool(const std::string& address)> rule;
};

std::vector<ofxOscMessage> decodeOscDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                             int remotePort, const WideAddresses& wide = {});

// The listener's limits: from a datagram longer than kNarrowDatagramLimit bytes only the
// messages taken widely are taken, from any datagram UDP carries
// (kLargestOscDatagram bytes). A stream (OSC over TCP) carries packets of up to
// kLargestOscStreamPacket bytes under the same rule: a bulk append that no datagram holds.
constexpr std::size_t kNarrowDatagramLimit = 4098;
constexpr std::size_t kLargestOscDatagram = 65507;  // the largest UDP payload over IPv4
constexpr std::size_t kLargestOscStreamPacket = 16u << 20;

// What the listener takes from one received datagram (or a stream's packet, with largest
// kLargestOscStreamPacket): decodeOscDatagram's messages within those limits.
std::vector<ofxOscMessage> decodeReceivedDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                                  int remotePort, const WideAddresses& wide,
                                                  std::size_t largest = kLargestOscDatagram);
