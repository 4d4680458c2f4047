#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ofxOscMessage.h"
#include "player/routedMessage.h"

// Player messages that came in a bundle whose time tag lies ahead: each waits here until
// the first frame whose time reaches its tag, and then goes the way it would have gone on
// arrival. Times are OSC time tags: the system's wall clock as NTP counts it (seconds
// since 1900 in the high 32 bits, the fraction in the low 32).
//
// Contract: main thread only; the caller gives the time. Cues leave in the order of their
// tags, those with the same tag in their order of arrival. The queue holds at most
// kMostCues messages and kMostCueBytes bytes (as cueBytes counts them). A bundle's
// messages take effect together, so they are kept together or not at all: add refuses a
// bundle that would pass either bound, saying why, and keeps what it holds.

constexpr std::size_t kMostCues = 1024;
constexpr std::size_t kMostCueBytes = std::size_t{4} << 20;

// The OSC time tag of a moment of the system's wall clock.
uint64_t timeTagOf(std::chrono::system_clock::time_point moment);
// NTP seconds of a time tag, for reading and printing.
double timeTagSeconds(uint64_t tag);

// What a message counts against kMostCueBytes: every byte it holds (its address, its
// sender's, its arguments with their strings and blobs) and the queue's own keeping.
std::size_t cueBytes(const ofxOscMessage& message);

class CueQueue {
public:
    // True when message is to wait: its tag lies after now.
    static bool isAhead(const ofxOscMessage& message, uint64_t now) { return message.getTimeTag() > now; }

    // Empty when every message of bundle can wait now; else why none can (the queue
    // would pass a bound).
    std::string refusalOf(const std::vector<RoutedMessage>& bundle) const;
    // Keeps every message of bundle, or, with refusalOf's reason, none.
    std::string add(std::vector<RoutedMessage> bundle);
    std::string add(RoutedMessage message) { return add(std::vector<RoutedMessage>{std::move(message)}); }

    // handle(message) for each cue whose tag is at or before now and that mayGo(message)
    // lets go, in their order; a due cue that may not go yet keeps its place.
    template <typename MayGo, typename Handle>
    void releaseDue(uint64_t now, MayGo&& mayGo, Handle&& handle) {
        // Looked for afresh after each: handling one may clear the queue or start a load.
        for (auto cue = nextDue(now, mayGo); cue != cues.end(); cue = nextDue(now, mayGo)) {
            const RoutedMessage message = std::move(cue->second);
            cues.erase(cue);
            bytes -= cueBytes(message);
            handle(message);
        }
    }

    // Forgets every cue; returns how many there were.
    std::size_t clear();

    std::size_t size() const { return cues.size(); }
    std::size_t heldBytes() const { return bytes; }

private:
    using Cues = std::multimap<uint64_t, RoutedMessage>;

    template <typename MayGo>
    Cues::iterator nextDue(uint64_t now, MayGo& mayGo) {
        auto cue = cues.begin();
        while (cue != cues.end() && cue->first <= now && !mayGo(cue->second)) ++cue;
        return cue != cues.end() && cue->first <= now ? cue : cues.end();
    }

    Cues cues;
    std::size_t bytes = 0;
};
