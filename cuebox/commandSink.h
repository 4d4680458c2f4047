#pragma once

#include "ofxOscMessage.h"
#include "ofxOscSender.h"

// Where the controller's commands go. The program sends them over OSC; the tests catch
// them to look at them.
class CommandSink {
public:
    virtual ~CommandSink() = default;
    virtual void send(const ofxOscMessage& command) = 0;
};

// Sends each command as one datagram through an OSC sender that is already set up.
class OscSenderSink : public CommandSink {
public:
    explicit OscSenderSink(ofxOscSender& sender) : sender(sender) {}
    void send(const ofxOscMessage& command) override { sender.sendMessage(command); }

private:
    ofxOscSender& sender;
};
