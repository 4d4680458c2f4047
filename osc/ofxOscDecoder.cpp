#include "ofxOscDecoder.h"

#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kBundleHeaderSize = 16;  // "#bundle\0" and the time tag
constexpr std::size_t kSizeFieldSize = 4;

bool isBundle(const char* data, std::size_t size) { return size > 0 && data[0] == '#'; }

int32_t readInt32(const char* data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
                                uint32_t{bytes[3]});
}

// Bundles within bundles, at most: more than a datagram has room for, so that only a
// stream's larger packets can reach it, and their decoding stays within a thread's stack.
constexpr int kDeepestBundle = 4096;

// True when every element size of the bundle, at every depth, is a non-negative multiple
// of four that stays inside its parent. oscpack must never see anything else: an element
// size of -4 sends its bundle parser round in an endless loop.
bool elementSizesFit(const char* data, std::size_t size, int depth = 0) {
    if (!isBundle(data, size)) return true;
    if (size < kBundleHeaderSize || depth >= kDeepestBundle) return false;
    std::size_t offset = kBundleHeaderSize;
    while (offset < size) {
        if (size - offset < kSizeFieldSize) return false;
        const int32_t elementSize = readInt32(data + offset);
        offset += kSizeFieldSize;
        if (elementSize < 0 || elementSize % 4 != 0 || static_cast<std::size_t>(elementSize) > size - offset) {
            return false;
        }
        if (!elementSizesFit(data + offset, static_cast<std::size_t>(elementSize), depth + 1)) return false;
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

// Reads the arguments of a message under the wide prefix without oscpack, so that
// every type is kept and every fault named.
class WideMessageReader {
public:
    WideMessageReader(const char* data, std::size_t size) : data(data), size(size) {}

    // False when the address has no terminator: then there is no message to answer.
    bool read(ofxOscMessage& message) {
        std::string address;
        if (!readString(address)) return false;
        message.setAddress(address);
        if (offset >= size) return true;  // no arguments, and no type tags needed
        if (data[offset] != ',') {
            message.setDecodeFault("the message has no type tag string");
            return true;
        }
        std::string tags;
        if (!readString(tags)) {
            message.setDecodeFault("the type tag string runs past the end of the message");
            return true;
        }
        for (std::size_t index = 1; index < tags.size(); ++index) {
            const std::string fault = readArgument(tags[index], index, message);
            if (!fault.empty()) {
                message.setDecodeFault(fault);
                return true;
            }
        }
        return true;
    }

private:
    static constexpr const char* kPastTheEnd = "the arguments run past the end of the message";

    std::string readArgument(char tag, std::size_t position, ofxOscMessage& message) {
        std::string text;
        switch (tag) {
            case 'i':
                if (!fits(4)) return kPastTheEnd;
                message.addIntArg(static_cast<int32_t>(take32()));
                return {};
            case 'f': {
                if (!fits(4)) return kPastTheEnd;
                const uint32_t bits = take32();
                float value;
                std::memcpy(&value, &bits, sizeof value);
                message.addFloatArg(value);
                return {};
            }
            case 's':
                if (!readString(text)) return kPastTheEnd;
                message.addStringArg(text);
                return {};
            case 'h':
                if (!fits(8)) return kPastTheEnd;
                message.addInt64Arg(static_cast<int64_t>(take64()));
                return {};
            case 'd': {
                if (!fits(8)) return kPastTheEnd;
                const uint64_t bits = take64();
                double value;
                std::memcpy(&value, &bits, sizeof value);
                message.addDoubleArg(value);
                return {};
            }
            case 'T':
            case 'F':
                message.addBoolArg(tag == 'T');
                return {};
            case 'N':
            case 'I':
            case '[':
            case ']':
                break;
            case 'c':
            case 'm':
            case 'r':
                if (!fits(4)) return kPastTheEnd;
                offset += 4;
                break;
            case 't':
                if (!fits(8)) return kPastTheEnd;
                offset += 8;
                break;
            case 'S':
                if (!readString(text)) return kPastTheEnd;
                break;
            case 'b':
                if (!readBlob(text)) return kPastTheEnd;
                message.addBlobArg(std::move(text));
                return {};
            default:
                // Nothing says how long it is, so nothing after it can be read either.
                return "argument " + std::to_string(position) + " has the unknown type tag '" + tag + "'";
        }
        message.addUnsupportedArg(tag);
        return {};
    }

    bool fits(std::size_t count) const { return count <= size - offset; }

    uint32_t take32() {
        const auto value = static_cast<uint32_t>(readInt32(data + offset));
        offset += 4;
        return value;
    }

    uint64_t take64() {
        const uint64_t high = take32();
        return (high << 32) | take32();
    }

    // An OSC string: its terminator, then padding to a multiple of four.
    bool readString(std::string& text) {
        const void* end = std::memchr(data + offset, '\0', size - offset);
        if (!end) return false;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - (data + offset));
        const std::size_t padded = (length + 4) & ~std::size_t{3};
        if (!fits(padded)) return false;
        text.assign(data + offset, length);
        offset += padded;
        return true;
    }

    // An OSC blob: its length, its bytes, then padding to a multiple of four.
    bool readBlob(std::string& bytes) {
        if (!fits(4)) return false;
        const int32_t length = static_cast<int32_t>(take32());
        if (length < 0) return false;
        const std::size_t padded = (static_cast<std::size_t>(length) + 3) & ~std::size_t{3};
        if (!fits(padded)) return false;
        bytes.assign(data + offset, static_cast<std::size_t>(length));
        offset += padded;
        return true;
    }

    const char* data;
    std::size_t size;
    std::size_t offset = 0;
};

bool startsWith(const char* data, std::size_t size, const std::string& prefix) {
    return !prefix.empty() && size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

struct DecodeContext {
    const std::string& remoteHost;
    int remotePort;
    const WideAddresses& wide;
    uint64_t timeTag = ofxOscMessage::kImmediately;
};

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

void collectMessages(const char* data, std::size_t size, const DecodeContext& context, std::vector<ofxOscMessage>& out);

void collectBundle(const osc::ReceivedBundle& bundle, const DecodeContext& context, std::vector<ofxOscMessage>& out) {
    DecodeContext inner = context;
    // "Immediately" (1) is below every time, so the later tag wins either way.
    inner.timeTag = std::max<uint64_t>(context.timeTag, bundle.TimeTag());
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        collectMessages(element->Contents(), static_cast<std::size_t>(element->Size()), inner, out);
    }
}

// A message under the wide prefix is read here in full, whatever its length; the rest
// go through oscpack, which refuses what it cannot read by throwing.
void collectMessages(const char* data, std::size_t size, const DecodeContext& context,
                     std::vector<ofxOscMessage>& out) {
    if (isBundle(data, size)) {
        collectBundle(osc::ReceivedBundle(osc::ReceivedPacket(data, size)), context, out);
        return;
    }
    ofxOscMessage message;
    if (context.wide.takes(data, size)) {
        if (!WideMessageReader(data, size).read(message)) throw osc::MalformedMessageException("no address end");
        message.setRemoteEndpoint(context.remoteHost, context.remotePort);
        message.setTimeTag(context.timeTag);
        out.push_back(std::move(message));
        return;
    }
    if (hasForeignArgument(data, size)) return;
    const osc::ReceivedPacket packet(data, size);
    if (convertMessage(osc::ReceivedMessage(packet), context.remoteHost, context.remotePort, message)) {
        message.setTimeTag(context.timeTag);
        out.push_back(std::move(message));
    }
}

}  // namespace

bool WideAddresses::takes(const char* data, std::size_t size) const {
    if (startsWith(data, size, prefix)) return true;
    if (!rule) return false;
    const void* end = std::memchr(data, '\0', size);
    return rule(std::string(data, end ? static_cast<const char*>(end) - data : size));
}

std::vector<ofxOscMessage> decodeOscDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                             int remotePort, const WideAddresses& wide) {
    std::vector<ofxOscMessage> messages;
    if (!elementSizesFit(data, size)) return messages;
    const DecodeContext context{remoteHost, remotePort, wide};
    try {
        collectMessages(data, size, context, messages);
    } catch (const osc::Exception&) {
        messages.clear();
    }
    return messages;
}

std::vector<ofxOscMessage> decodeReceivedDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                                  int remotePort, const WideAddresses& wide, std::size_t largest) {
    if (size > largest || (size > kNarrowDatagramLimit && !wide.any())) return {};
    std::vector<ofxOscMessage> messages = decodeOscDatagram(data, size, remoteHost, remotePort, wide);
    if (size <= kNarrowDatagramLimit) return messages;
    std::vector<ofxOscMessage> taken;
    for (ofxOscMessage& message : messages) {
        if (wide.takes(message.getAddress().data(), message.getAddress().size())) taken.push_back(std::move(message));
    }
    return taken;
}
