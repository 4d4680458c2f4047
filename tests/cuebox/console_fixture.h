#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "commandSink.h"
#include "console.h"
#include "ofxOscMessage.h"

// Keeps every command the controller would have sent.
class RecordingSink : public CommandSink {
public:
    void send(const ofxOscMessage& command) override { sent.push_back(command); }
    std::vector<ofxOscMessage> sent;
};

// A console over string streams: the user's typing is given up front, and what the
// controller writes is read back line by line.
class ConsoleTest : public ::testing::Test {
protected:
    void type(const std::string& text) { input.str(text); }

    static std::vector<std::string> linesOf(const std::ostringstream& stream) {
        std::vector<std::string> lines;
        std::istringstream text(stream.str());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> outputLines() const { return linesOf(output); }
    std::vector<std::string> errorLines() const { return linesOf(errors); }
    long outputCount(const std::string& line) const {
        const std::vector<std::string> lines = outputLines();
        return std::count(lines.begin(), lines.end(), line);
    }
    // What is left unread of the typing.
    std::string unread() { return std::string(std::istreambuf_iterator<char>(input), {}); }

    std::istringstream input;
    std::ostringstream output;
    std::ostringstream errors;
    Console console{input, output, errors};
    RecordingSink sink;
};

// The parts of a command that the visualizer looks at, for comparison in one go.
struct CommandParts {
    std::string address;
    std::string tags;
    std::vector<std::string> values;  // each argument as text, numbers exactly as held
    bool operator==(const CommandParts& other) const {
        return address == other.address && tags == other.tags && values == other.values;
    }
};

inline std::ostream& operator<<(std::ostream& out, const CommandParts& parts) {
    out << parts.address << " ," << parts.tags;
    for (const std::string& value : parts.values) out << " [" << value << "]";
    return out;
}

inline CommandParts partsOf(const ofxOscMessage& message) {
    CommandParts parts{message.getAddress(), "", {}};
    for (int i = 0; i < message.getNumArgs(); ++i) {
        std::ostringstream value;
        value.precision(9);
        switch (message.getArgType(i)) {
            case OFXOSC_TYPE_INT32:
                parts.tags += 'i';
                value << message.getArgAsInt32(i);
                break;
            case OFXOSC_TYPE_FLOAT:
                parts.tags += 'f';
                value << message.getArgAsFloat(i);
                break;
            case OFXOSC_TYPE_STRING:
                parts.tags += 's';
                value << message.getArgAsString(i);
                break;
            default:
                parts.tags += '?';
        }
        parts.values.push_back(value.str());
    }
    return parts;
}
