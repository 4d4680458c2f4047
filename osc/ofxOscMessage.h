#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofxOscArg.h"

// An OSC message: an address pattern and an ordered list of owned arguments; a received
// message also records the sender's IPv4 address and source port, and the time tag of
// the bundle that carried it (kImmediately for a bare message, as for a bundle tagged
// "immediately").
//
// Arguments of the types i, f and s are what the programs' own messages carry. A
// received message may also hold h, d, T, F and b arguments, arguments of other OSC types
// (kept by their type tag only), and a decoding fault (its arguments could not all be
// read); the decoder says which messages may (see ofxOscDecoder.h).
//
// The typed accessors convert between argument types. Every conversion, and every
// index out of range, writes one line to standard error and goes on with the value the
// accessor's table gives; none of them throws.
class ofxOscMessage {
public:
    ofxOscMessage() = default;
    ofxOscMessage(const ofxOscMessage& other);
    ofxOscMessage& operator=(const ofxOscMessage& other);
    ofxOscMessage(ofxOscMessage&&) noexcept = default;
    ofxOscMessage& operator=(ofxOscMessage&&) noexcept = default;
    ~ofxOscMessage() = default;

    // Deletes all arguments and empties the address.
    void clear();

    void setAddress(const std::string& address);
    std::string getAddress() const { return address; }

    void setRemoteEndpoint(const std::string& host, int port);
    std::string getRemoteIp() const { return remoteHost; }
    int getRemotePort() const { return remotePort; }

    // The bundle's time tag: NTP's 64-bit count (seconds since 1900 in the high 32 bits,
    // the fraction of a second in the low 32). Only received messages carry one.
    static constexpr uint64_t kImmediately = 1;
    void setTimeTag(uint64_t tag) { timeTag = tag; }
    uint64_t getTimeTag() const { return timeTag; }
    // True for a bare message and for a bundle tagged "immediately".
    bool isImmediate() const { return timeTag == kImmediately; }

    // The datagram a received message came in: its number (counted from 1 by the receiver
    // that took it, the same for every message of one datagram) and its bytes. 0 and 0 for
    // a message that came in no datagram.
    void setDatagram(uint64_t serial, std::size_t bytes) {
        datagramSerial = serial;
        datagramBytes = bytes;
    }
    uint64_t getDatagramSerial() const { return datagramSerial; }
    std::size_t getDatagramBytes() const { return datagramBytes; }

    int getNumArgs() const { return static_cast<int>(args.size()); }
    ofxOscArgType getArgType(int index) const;
    std::string getArgTypeName(int index) const;

    int32_t getArgAsInt32(int index) const;
    float getArgAsFloat(int index) const;
    std::string getArgAsString(int index) const;
    // The value of an i, f, h or d argument, exactly as a double holds it; 0 (after a line
    // on standard error) for any other argument.
    double getArgAsDouble(int index) const;
    // The value of an i or h argument; 0 (after a line on standard error) for any other.
    int64_t getArgAsInt64(int index) const;
    // The value of a T or F argument; false (after a line on standard error) for any other.
    bool getArgAsBool(int index) const;

    void addIntArg(int32_t value);
    void addFloatArg(float value);
    void addStringArg(const std::string& value);
    void addInt64Arg(int64_t value);
    void addDoubleArg(double value);
    void addBoolArg(bool value);
    void addUnsupportedArg(char typeTag);
    // An OSC time tag argument (t): NTP's 64-bit count, as getTimeTag gives it.
    void addTimeTagArg(uint64_t tag);
    // The value of a t argument; 0 (after a line on standard error) for any other.
    uint64_t getArgAsTimeTag(int index) const;
    // A blob (b): its bytes; getArgAsBlob of any other argument is empty (after a line on
    // standard error).
    void addBlobArg(std::string bytes);
    const std::string& getArgAsBlob(int index) const;

    // Why the arguments of a received message could not all be read ("the message has no
    // type tag string", ...); empty when they could.
    void setDecodeFault(const std::string& fault) { decodeFault = fault; }
    const std::string& getDecodeFault() const { return decodeFault; }

    // Appends copies of other's arguments from its argument first on (every one by
    // default) behind those already held (and takes its decode fault when it has one).
    void appendArgsOf(const ofxOscMessage& other, int first = 0);

private:
    const ofxOscArg& arg(int index) const { return *args[static_cast<size_t>(index)]; }

    std::string address;
    std::vector<std::unique_ptr<ofxOscArg>> args;
    std::string remoteHost;
    int remotePort = 0;
    uint64_t timeTag = kImmediately;
    uint64_t datagramSerial = 0;
    std::size_t datagramBytes = 0;
    std::string decodeFault;
};
