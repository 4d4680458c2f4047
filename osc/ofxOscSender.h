#pragma once

#include <cstdint>
#include <string>

#include "ofxOscMessage.h"

// Sends messages to one host and port, each as one bundle in one UDP datagram.
class ofxOscSender {
public:
    ofxOscSender();
    ~ofxOscSender();
    ofxOscSender(const ofxOscSender&) = delete;
    ofxOscSender& operator=(const ofxOscSender&) = delete;

    // Releases the previous socket, resolves host (IPv4) and opens a UDP socket connected
    // to host:port. When the name does not resolve or no socket can be had, writes one line
    // to standard error, keeps no socket, and returns false.
    bool setup(const std::string& host, int port);
    // Releases the socket; later sends are skipped.
    void close();

    // True when the sender is aimed at an address of 127.0.0.0/8.
    bool targetsLoopback() const;

    // Encodes and sends message as one datagram. Without a socket, or when the message
    // does not fit in the send buffer, the send is skipped with one line on standard error
    // naming the message. Nobody listening at the target is not an error.
    void sendMessage(const ofxOscMessage& message);

private:
    int socketFd = -1;
    uint32_t targetAddress = 0;  // host byte order
    std::string targetHost;
    int targetPort = 0;
};
