#pragma once

// Messages held back while a load runs, in their order of arrival, as they were routed on
// arrival (player/routedMessage.h).
//
// Contract: main thread only. Every update hook first hands on the held messages, oldest
// first, for as long as no load runs (release): a held message that starts a load holds
// back those after it until that load's table is in place. Then each message waiting in
// the receiver is handled at once, unless a load runs and the message waits for loads
// (the routing says so, and waits(message) agrees): then it is held behind the others. Messages that wait thus keep
// their order among themselves; the others are answered while the load runs. With no load running every message is
// handed on in the hook it arrived in, as the core's handler takes them.

#include <deque>
#include <utility>

#include "ofxOscMessage.h"
#include "player/commandTable.h"
#include "player/routedMessage.h"

class HeldCommands {
public:
    void hold(RoutedMessage message) { held.push_back(std::move(message)); }

    // handle(message) for each held message while busy() is false.
    template <typename Busy, typename Handle>
    void release(Busy&& busy, Handle&& handle) {
        while (!held.empty() && !busy()) {
            const RoutedMessage message = std::move(held.front());
            held.pop_front();
            handle(message);
        }
    }

    std::size_t size() const { return held.size(); }

private:
    std::deque<RoutedMessage> held;
};

// The update hook's handling of commands around loads (see above): handle(message) for
// the held messages that may go, then for those waiting in the receiver, each routed by
// commands as it arrives, that need not wait (waits(message) false) or find no load
// running.
template <typename Receiver, typename Loads, typename Waits, typename Handle>
void handleCommandsAroundLoads(Receiver& receiver, HeldCommands& held, Loads& loads, const CommandTable& commands,
                               Waits&& waits, Handle&& handle) {
    held.release([&loads] { return loads.busy(); }, handle);
    // A load, once started, runs until a later hook puts it in place: from here on, what
    // is held stays held.
    while (receiver.hasWaitingMessages()) {
        ofxOscMessage arrived;
        if (!receiver.getNextMessage(&arrived)) continue;
        RoutedMessage message = routeMessage(std::move(arrived), commands);
        if (loads.busy() && waits(message)) {
            held.hold(std::move(message));
        } else {
            handle(message);
        }
    }
}
