#pragma once

// The core's reply sender, recording in place of sending: each time it is aimed (as
// "host:port", with the rate and the table's size the state had then) and each message
// sent (with the table's size then), so that a test tells which reply went where and
// whether it followed the load. resolves and loopback say what aiming finds.

#include <cstddef>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "replySender.h"
#include "state.h"

class RecordingCoreReplies : public ReplySender {
public:
    explicit RecordingCoreReplies(const VisualizerState& state) : state(state) {}

    bool setup(const std::string& host, int port) override {
        setups.push_back(host + ":" + std::to_string(port));
        fpsAtSetup = state.playbackFps;
        rowsAtSetup = state.pointTable.size();
        return resolves;
    }
    bool targetsLoopback() const override { return loopback; }
    void sendMessage(const ofxOscMessage& message) override {
        sent.push_back(message);
        rowsWhenSent.push_back(state.pointTable.size());
    }

    bool resolves = true;
    bool loopback = true;
    std::vector<std::string> setups;
    double fpsAtSetup = 0;
    std::size_t rowsAtSetup = 0;
    std::vector<ofxOscMessage> sent;
    std::vector<std::size_t> rowsWhenSent;

private:
    const VisualizerState& state;
};
