/*
 * Keeps the commands in the order they were added and puts each signature to three uses: checking
 * a message's arguments, wording what was expected, and listing the accepted type tags. All three
 * work from parseSignature's result, so they agree on which arguments are required. Handlers run
 * after signatureMismatch has returned an empty string, and the argument readers rely on that.
 * Completion lets a handler answer later with the same done and fail replies.
 */
#include "player/commandTable.h"

#include <cfloat>
#include <cmath>

#include "player/namespaceWords.h"

namespace {

constexpr char kStringLetter = 's';
constexpr char kNumberLetter = 'n';
constexpr char kFlagLetter = 'b';
constexpr char kBlobLetter = 'B';
// One type tag a character, in the order acceptedTypeTags lists them; the sets must match what
// isNumber and isTruth admit.
constexpr const char* kNumberTags = "ifhd";
constexpr const char* kFlagTags = "ifhdTF";
constexpr char kOptionalOpen = '[';
constexpr char kOptionalClose = ']';
constexpr char kRestLetter = '*';

// The first required letters must be present and the others may be left out from the end, so
// required is at most letters.size(). "s[n]" gives letters "sn" and required 1; "n*" gives "n", 1
// and restAreNumbers.
struct ParsedSignature {
    std::string letters;  // brackets and the rest's star removed
    std::size_t required = 0;
    bool restAreNumbers = false;
};

ParsedSignature parseSignature(const std::string& signature) {
    ParsedSignature parsed;
    bool optional = false;
    for (const char letter : signature) {
        if (letter == kRestLetter) {
            parsed.restAreNumbers = true;
        } else if (letter == kOptionalOpen) {
            // Stays set to the end of the signature, since the closing bracket is skipped: every
            // letter after the opening one counts as optional.
            optional = true;
        } else if (letter != kOptionalClose) {
            parsed.letters += letter;
            if (!optional) ++parsed.required;
        }
    }
    return parsed;
}

bool isNumber(ofxOscArgType type) {
    return type == OFXOSC_TYPE_INT32 || type == OFXOSC_TYPE_FLOAT || type == OFXOSC_TYPE_INT64 ||
           type == OFXOSC_TYPE_DOUBLE;
}

bool isTruth(ofxOscArgType type) { return type == OFXOSC_TYPE_TRUE || type == OFXOSC_TYPE_FALSE; }

// An unlisted letter is taken as a string here, in tagsOfLetter and in describeLetter; a new
// letter needs a case in all three.
bool fitsLetter(char letter, ofxOscArgType type) {
    switch (letter) {
        case kNumberLetter:
            return isNumber(type);
        case kFlagLetter:
            return isNumber(type) || isTruth(type);
        case kBlobLetter:
            return type == OFXOSC_TYPE_BLOB;
        case kStringLetter:
        default:
            return type == OFXOSC_TYPE_STRING;
    }
}

// The OSC type tags one letter accepts.
std::string tagsOfLetter(char letter) {
    switch (letter) {
        case kNumberLetter:
            return kNumberTags;
        case kFlagLetter:
            return kFlagTags;
        case kBlobLetter:
            return "b";
        case kStringLetter:
        default:
            return std::string(1, kStringLetter);
    }
}

std::string describeLetter(char letter) {
    switch (letter) {
        case kNumberLetter:
            return "a number";
        case kFlagLetter:
            return "a flag";
        case kBlobLetter:
            return "a blob";
        case kStringLetter:
        default:
            return "a string";
    }
}

// Numbers of every type stay where an int32 or a float could bring them: finite, and
// within a float's range, so that handlers see nothing i and f could not send.
bool isFiniteNumber(const ofxOscMessage& message, int index) {
    const ofxOscArgType type = message.getArgType(index);
    // Integers pass unread: even the largest int64, about 9.2e18, is within a float's range. Other
    // types pass too, so the caller can ask this of any argument.
    if (type != OFXOSC_TYPE_FLOAT && type != OFXOSC_TYPE_DOUBLE) return true;
    const double value = message.getArgAsDouble(index);
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

// "s[n]" reads "expects a string [then a number]"; in "[n]" no required letter comes first, so it
// reads "expects a number (optional)".
std::string expectation(const ParsedSignature& parsed) {
    if (parsed.letters.empty() && !parsed.restAreNumbers) return "expects no arguments";
    std::string text = "expects ";
    for (std::size_t index = 0; index < parsed.letters.size(); ++index) {
        if (index > 0) text += index == parsed.required ? " [then " : ", ";
        text += describeLetter(parsed.letters[index]);
    }
    if (parsed.required < parsed.letters.size()) text += parsed.required == 0 ? " (optional)" : "]";
    if (parsed.restAreNumbers) text += parsed.letters.empty() ? "numbers" : ", then numbers";
    return text;
}

}  // namespace

void CommandTable::add(PlayerCommand command) { entries.push_back(std::move(command)); }

// Compares exactly, in the order of adding, so the first of two equal addresses wins. The pointer
// is into the vector and may dangle after the next add.
const PlayerCommand* CommandTable::find(const std::string& address) const {
    for (const PlayerCommand& command : entries) {
        if (command.address == address) return &command;
    }
    return nullptr;
}

std::string commandWord(const std::string& address) {
    const std::string prefix = kPlayerPrefix;
    return address.rfind(prefix, 0) == 0 ? address.substr(prefix.size()) : address;
}

std::string acceptedTypeTags(const std::string& signature) {
    const ParsedSignature parsed = parseSignature(signature);
    std::vector<std::string> alternatives = {","};
    std::vector<std::string> accepted;
    for (std::size_t index = 0; index <= parsed.letters.size(); ++index) {
        // Here alternatives holds every tag string for the first index letters, accepted once no
        // required letter is left. For "s[n]" that is ",s" at index 1, then ",si", ",sf", ",sh"
        // and ",sd" at index 2. Each letter multiplies the count: "nn" gives 16.
        if (index >= parsed.required) accepted.insert(accepted.end(), alternatives.begin(), alternatives.end());
        if (index == parsed.letters.size()) break;
        std::vector<std::string> longer;
        for (const std::string& tags : alternatives) {
            for (const char tag : tagsOfLetter(parsed.letters[index])) longer.push_back(tags + tag);
        }
        alternatives = longer;
    }
    std::string joined;
    for (const std::string& tags : accepted) {
        joined += (joined.empty() ? "" : "|") + tags + (parsed.restAreNumbers ? std::string(1, kRestLetter) : "");
    }
    return joined;
}

std::string signatureMismatch(const std::string& signature, const ofxOscMessage& message) {
    if (!message.getDecodeFault().empty()) return message.getDecodeFault();
    const ParsedSignature parsed = parseSignature(signature);
    const auto count = static_cast<std::size_t>(message.getNumArgs());
    if (count < parsed.required || (count > parsed.letters.size() && !parsed.restAreNumbers)) {
        return expectation(parsed) + ", got " + std::to_string(count);
    }
    for (std::size_t index = 0; index < count; ++index) {
        const int position = static_cast<int>(index);
        const ofxOscArgType type = message.getArgType(position);
        // Arguments past the letters get this far only under a star, so they are checked as
        // numbers: with "n*", the third argument must fit "n".
        const char letter = index < parsed.letters.size() ? parsed.letters[index] : kNumberLetter;
        if (!fitsLetter(letter, type)) {
            return "argument " + std::to_string(index + 1) + " must be " + describeLetter(letter) + ", got " +
                   message.getArgTypeName(position);
        }
        if (!isFiniteNumber(message, position)) {
            return "argument " + std::to_string(index + 1) + " must be a finite number";
        }
    }
    return {};
}

double numberArgument(const ofxOscMessage& message, int index) {
    // Each read through the accessor of the argument's own type: no conversion warning.
    switch (message.getArgType(index)) {
        case OFXOSC_TYPE_INT32:
            return message.getArgAsInt32(index);
        case OFXOSC_TYPE_FLOAT:
            return message.getArgAsFloat(index);
        case OFXOSC_TYPE_TRUE:
        case OFXOSC_TYPE_FALSE:
            return message.getArgAsBool(index) ? 1 : 0;
        default:
            return message.getArgAsDouble(index);
    }
}

std::string stringArgument(const ofxOscMessage& message, int index) { return message.getArgAsString(index); }

void Completion::done(const std::vector<ReplyValue>& values) const { sendDone(*replies, sender, word, values); }

void Completion::fail(const std::string& reason) const { sendFail(*replies, sender, word, reason); }

// Copies the sender and the word, as the call only refers to its message; the reply sink is kept
// by pointer and must still exist when the answer is sent.
Completion PlayerCall::defer() const { return Completion(context.replies, sender, commandWord(message.getAddress())); }
