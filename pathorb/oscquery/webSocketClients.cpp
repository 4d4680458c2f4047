/*
 * Passes messages between two threads through a bounded queue, with each method holding the lock
 * for its whole body.
 */
#include "oscquery/webSocketClients.h"

void WebSocketInbox::add(std::vector<ofxOscMessage> messages) {
    std::lock_guard<std::mutex> held(lock);
    for (ofxOscMessage& message : messages) {
        // The messages already queued stay; the rest of this batch is dropped.
        if (waiting.size() == kMaxWaiting) return;
        waiting.push_back(std::move(message));
    }
}

bool WebSocketInbox::hasWaitingMessages() {
    std::lock_guard<std::mutex> held(lock);
    return !waiting.empty();
}

bool WebSocketInbox::getNextMessage(ofxOscMessage* message) {
    std::lock_guard<std::mutex> held(lock);
    if (waiting.empty()) return false;
    *message = std::move(waiting.front());
    waiting.pop_front();
    return true;
}
