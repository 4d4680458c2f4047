/*
 * Picks the values that are due and carries them between threads under one mutex. valuesToPublish
 * compares a snapshot with what was given out before and makes two lists; publish merges one into
 * current, which stays, and the other into pending, which takeChanges empties.
 */
#include "oscquery/publishedValues.h"

void PublishedValues::setNodes(std::vector<QueryNode> nodes) {
    std::lock_guard<std::mutex> held(lock);
    nodeList = std::move(nodes);
}

void PublishedValues::publish(const ValueChanges& changed) {
    if (changed.read.empty() && changed.listeners.empty()) return;
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> held(lock);
        for (const auto& [key, value] : changed.read) current[key] = value;
        for (const auto& [key, value] : changed.listeners) pending[key] = value;
        // Copied under the lock but called after its release: the mutex is not recursive, so a
        // callback that came back into this object would otherwise deadlock.
        if (!changed.listeners.empty()) callback = onChange;
    }
    if (callback) callback();
}

void PublishedValues::setOnChange(std::function<void()> callback) {
    std::lock_guard<std::mutex> held(lock);
    onChange = std::move(callback);
}

std::vector<QueryNode> PublishedValues::nodes() const {
    std::lock_guard<std::mutex> held(lock);
    return nodeList;
}

LiveValues PublishedValues::values() const {
    std::lock_guard<std::mutex> held(lock);
    return current;
}

LiveValues PublishedValues::takeChanges() {
    std::lock_guard<std::mutex> held(lock);
    LiveValues taken;
    taken.swap(pending);
    return taken;
}

ValueChanges valuesToPublish(ValueMemory& memory, const StatusPairs& status, int64_t nowMicros) {
    ValueChanges changes;
    for (const auto& [key, value] : status) {
        const auto read = memory.read.find(key);
        if (read == memory.read.end() || !(read->second == value)) {
            memory.read[key] = value;
            changes.read.emplace_back(key, value);
        }
    }
    StatusPairs& changed = changes.listeners;
    for (const auto& [key, value] : status) {
        const auto last = memory.sent.find(key);
        if (!memory.first && last != memory.sent.end()) {
            if (last->second.first == value) continue;
            const bool number = !std::holds_alternative<std::string>(value);
            // The interval is 1000000 / 30 = 33333 microseconds. A number that changes 20000 after
            // its last sending is skipped with memory.sent untouched, so a later look still finds
            // it different and sends the value of that moment.
            if (number && nowMicros - last->second.second < kMinMicrosBetweenValueChanges) continue;
        }
        memory.sent[key] = {value, nowMicros};
        changed.emplace_back(key, value);
    }
    memory.first = false;
    return changes;
}
