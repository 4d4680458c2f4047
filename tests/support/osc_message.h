#pragma once

// A message of any address with its arguments written in one line, as a peer would send
// it: each argument keeps its OSC type (an int32, a float, a double, a string or a blob),
// in the order given; from a sender when the test needs the replies aimed somewhere.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"

struct OscBlob {
    std::string bytes;
};
using Arg = std::variant<int32_t, float, double, std::string, OscBlob>;

inline ofxOscMessage makeMessage(const std::string& address, const std::vector<Arg>& args = {},
                                 const ReplyTarget& from = {}) {
    ofxOscMessage message;
    message.setAddress(address);
    if (!from.host.empty()) message.setRemoteEndpoint(from.host, from.port);
    for (const Arg& arg : args) {
        if (const auto* i = std::get_if<int32_t>(&arg)) message.addIntArg(*i);
        if (const auto* f = std::get_if<float>(&arg)) message.addFloatArg(*f);
        if (const auto* d = std::get_if<double>(&arg)) message.addDoubleArg(*d);
        if (const auto* s = std::get_if<std::string>(&arg)) message.addStringArg(*s);
        if (const auto* b = std::get_if<OscBlob>(&arg)) message.addBlobArg(b->bytes);
    }
    return message;
}

// The per-path commands' usual shape: strings (an id, a word) first, then numbers.
inline ofxOscMessage wordsThenNumbers(const std::string& address, const std::vector<std::string>& words,
                                      const std::vector<float>& numbers = {}) {
    std::vector<Arg> args(words.begin(), words.end());
    args.insert(args.end(), numbers.begin(), numbers.end());
    return makeMessage(address, args);
}
