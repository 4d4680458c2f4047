#pragma once

#include <string>

#include "ofxOscMessage.h"
#include "ofxOscSender.h"

// What the command handler needs of the sender that carries its Done replies, so that
// tests can watch the replies without sockets.
class ReplySender {
public:
    virtual ~ReplySender() = default;
    // Re-aims at host:port, releasing the earlier target; false (after its own line on
    // standard error) when no socket to host can be had.
    virtual bool setup(const std::string& host, int port) = 0;
    // True when aimed at an address of 127.0.0.0/8.
    virtual bool targetsLoopback() const = 0;
    virtual void sendMessage(const ofxOscMessage& message) = 0;
};

// The program's own: an OSC sender.
class OscReplySender : public ReplySender {
public:
    explicit OscReplySender(ofxOscSender& sender) : sender(sender) {}
    bool setup(const std::string& host, int port) override { return sender.setup(host, port); }
    bool targetsLoopback() const override { return sender.targetsLoopback(); }
    void sendMessage(const ofxOscMessage& message) override { sender.sendMessage(message); }

private:
    ofxOscSender& sender;
};
