#pragma once

// What the loading tests share: messages built in one line, a reply sender that records,
// a stand-in receiver, and waiting for a background load to finish.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "loading/backgroundLoads.h"
#include "ofxOscMessage.h"
#include "replySender.h"
#include "state.h"

using Arg = std::variant<int32_t, float, std::string>;

inline ofxOscMessage makeMessage(const std::string& address, const std::vector<Arg>& args) {
    ofxOscMessage message;
    message.setAddress(address);
    for (const Arg& arg : args) {
        if (const auto* i = std::get_if<int32_t>(&arg)) message.addIntArg(*i);
        if (const auto* f = std::get_if<float>(&arg)) message.addFloatArg(*f);
        if (const auto* s = std::get_if<std::string>(&arg)) message.addStringArg(*s);
    }
    return message;
}

// Records every message sent, with the table size the state had at that moment.
class RecordingReplies : public ReplySender {
public:
    explicit RecordingReplies(const VisualizerState& state) : state(state) {}
    bool setup(const std::string&, int) override { return true; }
    bool targetsLoopback() const override { return true; }
    void sendMessage(const ofxOscMessage& message) override {
        sent.push_back(message);
        rowsWhenSent.push_back(state.pointTable.size());
    }

    std::vector<ofxOscMessage> sent;
    std::vector<std::size_t> rowsWhenSent;

private:
    const VisualizerState& state;
};

// A stand-in for the receiver: messages queued by the test.
class QueuedMessages {
public:
    bool hasWaitingMessages() { return !queue.empty(); }
    bool getNextMessage(ofxOscMessage* message) {
        if (queue.empty()) return false;
        *message = queue.front();
        queue.pop_front();
        return true;
    }
    std::deque<ofxOscMessage> queue;
};

// Waits for the load's thread to be through, then lets finishLoad put it in place. The
// bound only keeps a broken load from hanging the suite.
inline void finishWhenDone(BackgroundLoads& loads, VisualizerState& state, ReplySender& replies) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (loads.busy() && std::chrono::steady_clock::now() < giveUp) {
        loads.finishLoad(state, replies);
        if (loads.busy()) std::this_thread::yield();
    }
    ASSERT_FALSE(loads.busy()) << "the load did not finish";
}
