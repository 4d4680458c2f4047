#include "ofxOscEncoder.h"

#include <osc/OscOutboundPacketStream.h>

std::size_t encodeOscBundle(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
    try {
        osc::OutboundPacketStream stream(buffer, capacity);
        stream << osc::BeginBundle(1) << osc::BeginMessage(message.getAddress().c_str());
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
                default:
                    break;  // messages built by the programs hold no other type
            }
        }
        stream << osc::EndMessage << osc::EndBundle;
        return stream.Size();
    } catch (const osc::OutOfBufferMemoryException&) {
        return 0;
    }
}
