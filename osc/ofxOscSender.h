#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ofxOscMessage.h"

class UdpTransmitSocket;

// Sends messages to one host and port, each as one bundle in one UDP datagram.
class ofxOscSender {
public:
    ofxOscSender();
    ~ofxOscSender();
    ofxOscSender(const ofxOscSender&) = delete;
    ofxOscSender& operator=(const ofxOscSender&) = delete;

    // Releases the previous socket, resolves host (IPv4) and opens a socket connected to
    // host:port. When the name does not resolve or no socket can be had, writes one line
    // to standard error, keeps no socket, and returns false.
    bool setup(const std::string& host, int port);
    // Releases the socket; later sends are skipped.
    void close();

    // True when the sender is aimed at an address of 127.0.0.0/8.
    bool targetsLoopback() const;

    // Encodes and sends message. Without a socket, or when the message does not fit in
    // the send buffer, the send is skipped with one line on standard error.
    void sendMessage(const ofxOscMessage& message);

private:
    std::unique_ptr<UdpTransmitSocket> socket;
    uint32_t targetAddress = 0;  // host byte order
    std::string targetHost;
    int targetPort = 0;
};
