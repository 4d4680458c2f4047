/*
 * Stands in for the player's reply channel by unpacking each message into typed values and
 * appending them, with target and address, to a log that keeps the order of the calls and that
 * tests can read directly.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"

// Keeps what the player sends, with its target, instead of sending it.
class RecordingReplies : public PlayerReplies {
public:
    struct Sent {
        ReplyTarget target;
        std::string address;
        std::vector<ReplyValue> values;
    };

    void send(const ReplyTarget& target, const ofxOscMessage& message) override {
        Sent sent{target, message.getAddress(), {}};
        for (int index = 0; index < message.getNumArgs(); ++index) {
            switch (message.getArgType(index)) {
                case OFXOSC_TYPE_INT32:
                    sent.values.emplace_back(message.getArgAsInt32(index));
                    break;
                case OFXOSC_TYPE_FLOAT:
                    sent.values.emplace_back(message.getArgAsFloat(index));
                    break;
                // Any argument that is neither int32 nor float is read through the string getter.
                default:
                    sent.values.emplace_back(message.getArgAsString(index));
                    break;
            }
        }
        log.push_back(std::move(sent));
    }

    std::vector<Sent> log;
};
