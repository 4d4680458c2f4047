#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oscquery/queryNodes.h"

struct ValueChanges {
    StatusPairs read;       // to be read (HTTP)
    StatusPairs listeners;  // to be sent to the listeners
};

// What the main thread hands the OSCQuery server, the one thing both threads touch:
// the namespace's nodes (once, at start) and the live values by status key (after each
// command and each frame, only those that changed): every change for what HTTP reads,
// and the changes at the listeners' rate (ValueMemory) for the WebSocket listeners. The lock is held only to copy in or
// out, so the frame loop never waits for the network. Changes pile up until the server takes them for its listeners; a
// server that never takes them keeps only the latest of each key.
class PublishedValues {
public:
    void setNodes(std::vector<QueryNode> nodes);
    // Main thread: the values that changed; then, when some are for listeners, onChange
    // runs (it must not block).
    void publish(const ValueChanges& changed);
    void setOnChange(std::function<void()> callback);

    std::vector<QueryNode> nodes() const;
    LiveValues values() const;
    // The changes since the last call, each key once with its latest value, in key order.
    LiveValues takeChanges();

private:
    mutable std::mutex lock;
    std::vector<QueryNode> nodeList;
    LiveValues current;
    LiveValues pending;
    std::function<void()> onChange;
};

// Which values go out now, and when the last of each went to the listeners: every
// change to be read; to the listeners words on every change, numbers (a flag is one) at
// most 30 times a second each with the latest winning, as the row pushes to
// subscribers. The first look publishes everything.
struct ValueMemory {
    bool first = true;
    std::map<std::string, ReplyValue> read;
    std::map<std::string, std::pair<ReplyValue, int64_t>> sent;  // key: value, when
};
constexpr int64_t kMinMicrosBetweenValueChanges = 1000000 / 30;
ValueChanges valuesToPublish(ValueMemory& memory, const StatusPairs& status, int64_t nowMicros);
