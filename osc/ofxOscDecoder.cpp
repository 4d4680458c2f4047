#include "ofxOscDecoder.h"

#include <osc/OscReceivedElements.h>

namespace {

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
    ofxOscMessage message;
    if (convertMessage(osc::ReceivedMessage(packet), remoteHost, remotePort, message)) {
        out.push_back(std::move(message));
    }
}

}  // namespace

std::vector<ofxOscMessage> decodeOscDatagram(const char* data, std::size_t size, const std::string& remoteHost,
                                             int remotePort) {
    std::vector<ofxOscMessage> messages;
    try {
        collectMessages(osc::ReceivedPacket(data, size), remoteHost, remotePort, messages);
    } catch (const osc::Exception&) {
        messages.clear();
    }
    return messages;
}
