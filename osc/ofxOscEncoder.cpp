#include "ofxOscEncoder.h"

#include <osc/OscOutboundPacketStream.h>

#include <algorithm>
#include <string>
#include <vector>

#include "oscText.h"

namespace {

constexpr const char* kCutMark = "...";
constexpr std::size_t kCutMarkLength = 3;

// An OSC string's bytes: the text, its zero byte, padded to a multiple of four.
std::size_t paddedStringSize(std::size_t length) { return (length + 4) & ~std::size_t{3}; }

// Whether an argument is written at all: an unsupported one has no value to write, and
// so no type tag either.
bool isWritten(ofxOscArgType type) {
    switch (type) {
        case OFXOSC_TYPE_INT32:
        case OFXOSC_TYPE_FLOAT:
        case OFXOSC_TYPE_STRING:
        case OFXOSC_TYPE_INT64:
        case OFXOSC_TYPE_DOUBLE:
        case OFXOSC_TYPE_TRUE:
        case OFXOSC_TYPE_FALSE:
        case OFXOSC_TYPE_BLOB:
        case OFXOSC_TYPE_TIMETAG:
            return true;
        default:
            return false;
    }
}

// The bytes an argument other than a string takes.
std::size_t valueSize(const ofxOscMessage& message, int index) {
    switch (message.getArgType(index)) {
        case OFXOSC_TYPE_INT32:
        case OFXOSC_TYPE_FLOAT:
            return 4;
        case OFXOSC_TYPE_INT64:
        case OFXOSC_TYPE_DOUBLE:
        case OFXOSC_TYPE_TIMETAG:
            return 8;
        case OFXOSC_TYPE_BLOB:
            return 4 + ((message.getArgAsBlob(index).size() + 3) & ~std::size_t{3});
        default:
            return 0;
    }
}

// The message as encodeOscMessage writes it: its address and its string arguments
// (in order) as written, and the bytes of everything but those strings.
struct WrittenMessage {
    std::string address;
    std::vector<std::string> strings;
    std::size_t otherBytes = 0;

    std::size_t size() const {
        std::size_t total = otherBytes;
        for (const std::string& text : strings) total += paddedStringSize(text.size());
        return total;
    }
};

WrittenMessage writtenForm(const ofxOscMessage& message) {
    WrittenMessage written;
    written.address = validUtf8(message.getAddress());
    std::size_t typeTags = 1;  // the comma
    written.otherBytes = paddedStringSize(written.address.size());
    for (int index = 0; index < message.getNumArgs(); ++index) {
        const ofxOscArgType type = message.getArgType(index);
        if (!isWritten(type)) continue;
        ++typeTags;
        if (type == OFXOSC_TYPE_STRING) {
            const std::string text = message.getArgAsString(index);
            written.strings.push_back(validUtf8(text));
        } else {
            written.otherBytes += valueSize(message, index);
        }
    }
    written.otherBytes += paddedStringSize(typeTags);
    return written;
}

// What the strings take when none is longer than longest bytes (a longer one cut to
// that, its mark included).
std::size_t stringBytesWithin(const std::vector<std::string>& strings, std::size_t longest) {
    std::size_t total = 0;
    for (const std::string& text : strings) total += paddedStringSize(std::min(text.size(), longest));
    return total;
}

// text cut to at most longest bytes, the mark last; never inside a UTF-8 sequence.
std::string cutText(const std::string& text, std::size_t longest) {
    std::size_t kept = longest - kCutMarkLength;
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xc0) == 0x80) --kept;
    return text.substr(0, kept) + kCutMark;
}

// Cuts the longest strings, all to one length, the longest that lets the message fit in
// capacity; false when even strings of the mark alone do not.
bool cutToFit(WrittenMessage& written, std::size_t capacity) {
    if (written.size() <= capacity) return true;
    if (written.otherBytes > capacity) return false;
    const std::size_t room = capacity - written.otherBytes;
    if (stringBytesWithin(written.strings, kCutMarkLength) > room) return false;
    std::size_t fits = kCutMarkLength;
    std::size_t doesNot = 0;
    for (const std::string& text : written.strings) doesNot = std::max(doesNot, text.size());
    while (doesNot - fits > 1) {
        const std::size_t middle = fits + (doesNot - fits) / 2;
        if (stringBytesWithin(written.strings, middle) <= room) {
            fits = middle;
        } else {
            doesNot = middle;
        }
    }
    for (std::string& text : written.strings) {
        if (text.size() > fits) text = cutText(text, fits);
    }
    return true;
}

// Writes message with the address and strings of written, or its own when written is null.
void writeMessage(osc::OutboundPacketStream& stream, const ofxOscMessage& message, const WrittenMessage* written) {
    stream << osc::BeginMessage(written ? written->address.c_str() : message.getAddress().c_str());
    std::size_t nextString = 0;
    for (int i = 0; i < message.getNumArgs(); ++i) {
        switch (message.getArgType(i)) {
            case OFXOSC_TYPE_INT32:
                stream << static_cast<osc::int32>(message.getArgAsInt32(i));
                break;
            case OFXOSC_TYPE_FLOAT:
                stream << message.getArgAsFloat(i);
                break;
            case OFXOSC_TYPE_STRING:
                if (written) {
                    stream << written->strings[nextString++].c_str();
                } else {
                    stream << message.getArgAsString(i).c_str();
                }
                break;
            case OFXOSC_TYPE_INT64:
                stream << static_cast<osc::int64>(message.getArgAsInt64(i));
                break;
            case OFXOSC_TYPE_DOUBLE:
                stream << message.getArgAsDouble(i);
                break;
            case OFXOSC_TYPE_TRUE:
            case OFXOSC_TYPE_FALSE:
                stream << message.getArgAsBool(i);
                break;
            case OFXOSC_TYPE_BLOB: {
                const std::string& bytes = message.getArgAsBlob(i);
                stream << osc::Blob(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
                break;
            }
            case OFXOSC_TYPE_TIMETAG:
                stream << osc::TimeTag(message.getArgAsTimeTag(i));
                break;
            default:
                break;  // an unsupported argument has no value to write
        }
    }
    stream << osc::EndMessage;
}

}  // namespace

std::size_t encodeOscBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
    try {
        osc::OutboundPacketStream stream(buffer, capacity);
        stream << osc::BeginBundle(1);
        writeMessage(stream, message, nullptr);
        stream << osc::EndBundle;
        return stream.Size();
    } catch (const osc::OutOfBufferMemoryException&) {
        return 0;
    }
}

std::size_t encodeOscMessage(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
    WrittenMessage written = writtenForm(message);
    if (!cutToFit(written, capacity)) return 0;
    try {
        osc::OutboundPacketStream stream(buffer, capacity);
        writeMessage(stream, message, &written);
        return stream.Size();
    } catch (const osc::OutOfBufferMemoryException&) {
        return 0;
    }
}

std::size_t oscMessageSize(const ofxOscMessage& message) { return writtenForm(message).size(); }
