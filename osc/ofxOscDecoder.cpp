#include "ofxOscDecoder.h"

#include <osc/OscReceivedElements.h>

#include <cstdint>

namespace {

constexpr std::size_t kBundleHeaderSize = 16;  // "#bundle\0" and the time tag
constexpr std::size_t kSizeFieldSize = 4;

bool isBundle(const char* data, std::size_t size) { return size > 0 && data[0] == '#'; }

int32_t readInt32(const char* data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
                                uint32_t{bytes[3]});
}

// True when every element size of the bundle, at every depth, is a non-negative multiple
// of four that stays inside its parent. oscpack must never see anything else: an element
// size of -4 sends its bundle parser round in an endless loop.
bool elementSizesFit(const char* data, std::size_t size) {
    if (!isBundle(data, size)) return true;
    if (size < kBundleHeaderSize) return false;
    std::size_t offset = kBundleHeaderSize;
    while (offset < size) {
        if (size - offset < kSizeFieldSize) return false;
        const int32_t elementSize = readInt32(data + offset);
        offset += kSizeFieldSize;
        if (elementSize < 0 || elementSize % 4 != 0 || static_cast<std::size_t>(elementSize) > size - offset) {
            return false;
        }
        if (!elementSizesFit(data + offset, static_cast<std::size_t>(elementSize))) return false;
        offset += static_cast<std::size_t>(elementSize);
    }
    return true;
}

// Where oscpack takes a message's type tag string to begin. It looks for the address
// pattern's terminating zero only in the last byte of each four-byte group (and takes
// a leading zero as an empty address), so non-zero padding after the terminator makes
// the address longer; the tags must be looked for where oscpack will read them.
std::size_t typeTagsStart(const char* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] == '\0') return 4;
    for (std::size_t i = 3; i < size; i += 4) {
        if (data[i] == '\0') return i + 1;
    }
    return size;
}

// True when the message's type tag string names an argument other than i, f or s. Such a
// message is left out on its own, even where oscpack would not know how long the
// argument is (and so would reject the whole datagram): oscpack 1.1.0 does not check a
// blob's size against the message, and reads past it. A message whose tags cannot be
// found is left for oscpack to judge.
bool hasForeignArgument(const char* data, std::size_t size) {
    const std::size_t tagsStart = typeTagsStart(data, size);
    if (tagsStart >= size || data[tagsStart] != ',') return false;
    for (std::size_t i = tagsStart + 1; i < size && data[i] != '\0'; ++i) {
        if (data[i] != 'i' && data[i] != 'f' && data[i] != 's') return true;
    }
    return false;
}

// Returns false when the message carries an argument the programs cannot hold.
bool convertMessage(const osc::ReceivedMessage& received, const std::string& remoteHost, int remotePort,
                    ofxOscMessage& message) {
    message.setAddress(received.AddressPattern());
    message.setRemoteEndpoint(remoteHost, remotePort);
    for (auto arg = received.ArgumentsBegin(); arg != received.ArgumentsEnd(); ++arg) {
        switch (arg->TypeTag()) {
            case osc::INT32_TYPE_TAG:
                message.addIntArg(arg->AsInt32Unchecked());
                break;
            case osc::FLOAT_TYPE_TAG:
                message.addFloatArg(arg->AsFloatUnchecked());
                break;
            case osc::STRING_TYPE_TAG:
                message.addStringArg(arg->AsStringUnchecked());
                break;
            default:
                return false;
        }
    }
    return true;
}

void collectMessages(const osc::ReceivedPacket& packet, const std::string& remoteHost, int remotePort,
                     std::vector<ofxOscMessage>& out);

void collectBundle(const osc::ReceivedBundle& bundle, const std::string& remoteHost, int remotePort,
                   std::vector<ofxOscMessage>& out) {
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        collectMessages(osc::ReceivedPacket(element->Contents(), element->Size()), remoteHost, remotePort, out);
    }
}

void collectMessages(const osc::ReceivedPacket& packet, const std::string& remoteHost, int remotePort,
                     std::vector<ofxOscMessage>& out) {
    if (packet.IsBundle()) {
        collectBundle(osc::ReceivedBundle(packet), remoteHost, remotePort, out);
        return;
    }
    if (hasForeignArgument(packet.Contents(), static_cast<std::size_t>(packet.Size()))) return;
    ofxOscMessage message;
    if (convertMessage(osc::ReceivedMessage(packet), remoteHost, remotePort, message)) {
        out.push_back(std::move(message));
    }
}

}  // namespace

std::vector<ofxOscMessage> decodeOscDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                             int remotePort) {
    std::vector<ofxOscMessage> messages;
    if (!elementSizesFit(data, size)) return messages;
    try {
        collectMessages(osc::ReceivedPacket(data, size), remoteHost, remotePort, messages);
    } catch (const osc::Exception&) {
        messages.clear();
    }
    return messages;
}
