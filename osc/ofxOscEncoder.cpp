/*
 * Serialises one message into the caller's buffer in OSC wire form, either bare or as the single
 * element of a bundle. Both encoders share writeMessage, which streams the address and then the
 * arguments in index order, and both turn the stream's out-of-space exception into a length of 0.
 * For address /a with one int32, the bare form takes 12 bytes and the bundle 32: 16 of bundle
 * header, 4 of element size, then the same 12.
 */
#include "ofxOscEncoder.h"

#include <osc/OscOutboundPacketStream.h>

namespace {

// Choosing the getter by the stored type keeps each one on its exact-type branch, so sending
// neither converts a value nor prints a warning.
void writeMessage(osc::OutboundPacketStream& stream, const ofxOscMessage& message) {
    stream << osc::BeginMessage(message.getAddress().c_str());
    for (int i = 0; i < message.getNumArgs(); ++i) {
        switch (message.getArgType(i)) {
            case OFXOSC_TYPE_INT32:
                stream << static_cast<osc::int32>(message.getArgAsInt32(i));
                break;
            case OFXOSC_TYPE_FLOAT:
                stream << message.getArgAsFloat(i);
                break;
            case OFXOSC_TYPE_STRING:
                stream << message.getArgAsString(i).c_str();
                break;
            case OFXOSC_TYPE_INT64:
                stream << static_cast<osc::int64>(message.getArgAsInt64(i));
                break;
            case OFXOSC_TYPE_DOUBLE:
                stream << message.getArgAsDouble(i);
                break;
            case OFXOSC_TYPE_TRUE:
            case OFXOSC_TYPE_FALSE:
                // The stream picks the T or F tag from the bool; the value lies in the tag and
                // adds no argument bytes.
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
        writeMessage(stream, message);
        stream << osc::EndBundle;
        return stream.Size();
    } catch (const osc::OutOfBufferMemoryException&) {
        return 0;
    }
}

std::size_t encodeOscMessage(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
    try {
        osc::OutboundPacketStream stream(buffer, capacity);
        writeMessage(stream, message);
        return stream.Size();
    } catch (const osc::OutOfBufferMemoryException&) {
        return 0;
    }
}
