#pragma once

// Messages held back while a load runs, in their order of arrival.
//
// Contract: main thread only. Every update hook first hands on the held messages, oldest
// first, for as long as no load runs (release): a held message that starts a load holds
// back those after it until that load's table is in place. Then each message waiting in
// the receiver is handled at once, unless a load runs and the message waits for loads
// (waitsForLoads): then it is held behind the others. Messages that wait thus keep their
// order among themselves; the others are answered while the load runs. With no load
// running every message is handed on in the hook it arrived in, as the core's handler
// takes them.

#include <deque>
#include <utility>

#include "ofxOscMessage.h"
#include "player/commandTable.h"

class HeldCommands {
public:
    void hold(ofxOscMessage message) { held.push_back(std::move(message)); }

    // handle(message) for each held message while busy() is false.
    template <typename Busy, typename Handle>
    void release(Busy&& busy, Handle&& handle) {
        while (!held.empty() && !busy()) {
            const ofxOscMessage message = std::move(held.front());
            held.pop_front();
            handle(message);
        }
    }

    std::size_t size() const { return held.size(); }

private:
    std::deque<ofxOscMessage> held;
};

// Whether message waits for a load in progress: every core command does (the core's
// order is kept whole), a player command as its entry in commands declares; an address
// no command has is refused at once.
bool waitsForLoads(const ofxOscMessage& message, const CommandTable& commands);

// The update hook's handling of commands around loads (see above): handle(message) for
// the held messages that may go, then for those waiting in the receiver that need not
// wait (waits(message) false) or find no load running.
template <typename Receiver, typename Loads, typename Waits, typename Handle>
void handleCommandsAroundLoads(Receiver& receiver, HeldCommands& held, Loads& loads, Waits&& waits, Handle&& handle) {
    held.release([&loads] { return loads.busy(); }, handle);
    // A load, once started, runs until a later hook puts it in place: from here on, what
    // is held stays held.
    while (receiver.hasWaitingMessages()) {
        ofxOscMessage message;
        if (!receiver.getNextMessage(&message)) continue;
        if (loads.busy() && waits(message)) {
            held.hold(std::move(message));
        } else {
            handle(message);
        }
    }
}
