#pragma once

// Messages in their order of arrival, held back while a load runs.
//
// Contract: main thread only. Every update hook first moves all waiting messages of the
// receiver behind those already held (takeFrom), then hands them on, oldest first, for
// as long as no load runs (release): a message that starts a load holds back all those
// after it until the load's table is in place. With no load running every message is
// handed on in the hook it arrived in, as the core's handler takes them.

#include <deque>
#include <utility>

#include "ofxOscMessage.h"

class HeldCommands {
public:
    template <typename Receiver>
    void takeFrom(Receiver& receiver) {
        while (receiver.hasWaitingMessages()) {
            ofxOscMessage message;
            if (receiver.getNextMessage(&message)) held.push_back(std::move(message));
        }
    }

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

// The update hook's handling of commands around loads: a finished load is put in place
// first (its continuation runs), then the waiting messages are handed to handle(message)
// in their order while no load runs; those that arrive meanwhile too, as the core's
// handler takes them.
template <typename Receiver, typename Loads, typename Handle>
void handleCommandsAroundLoads(Receiver& receiver, HeldCommands& held, Loads& loads, Handle&& handle) {
    const auto loading = [&loads] { return loads.busy(); };
    do {
        held.takeFrom(receiver);
        held.release(loading, handle);
    } while (!loads.busy() && receiver.hasWaitingMessages());
}
