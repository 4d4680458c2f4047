/*
 * Holds a message's arguments as owned polymorphic objects and gives typed access to them by
 * index. The adders append to that list, so the order of calls is the order of indexes. The typed
 * getters ask getArgType first, which turns a bad index into a type that none of them accepts;
 * they then log to stderr and return a neutral value instead of throwing. Copying rebuilds each
 * argument through copyArg, so two messages share no argument objects.
 */
#include "ofxOscMessage.h"

#include <algorithm>
#include <cstdio>

namespace {

// The casts rely on getType naming the concrete class. A new argument type needs a case here: the
// default yields a plain ofxOscArg, so copies of the message would lose its value.
std::unique_ptr<ofxOscArg> copyArg(const ofxOscArg& arg) {
    switch (arg.getType()) {
        case OFXOSC_TYPE_INT32:
            return std::make_unique<ofxOscArgInt32>(static_cast<const ofxOscArgInt32&>(arg).get());
        case OFXOSC_TYPE_FLOAT:
            return std::make_unique<ofxOscArgFloat>(static_cast<const ofxOscArgFloat&>(arg).get());
        case OFXOSC_TYPE_STRING:
            return std::make_unique<ofxOscArgString>(static_cast<const ofxOscArgString&>(arg).get());
        case OFXOSC_TYPE_INT64:
            return std::make_unique<ofxOscArgInt64>(static_cast<const ofxOscArgInt64&>(arg).get());
        case OFXOSC_TYPE_DOUBLE:
            return std::make_unique<ofxOscArgDouble>(static_cast<const ofxOscArgDouble&>(arg).get());
        case OFXOSC_TYPE_TRUE:
        case OFXOSC_TYPE_FALSE:
            return std::make_unique<ofxOscArgBool>(static_cast<const ofxOscArgBool&>(arg).get());
        case OFXOSC_TYPE_TIMETAG:
            return std::make_unique<ofxOscArgTimeTag>(static_cast<const ofxOscArgTimeTag&>(arg).get());
        case OFXOSC_TYPE_BLOB:
            return std::make_unique<ofxOscArgBlob>(static_cast<const ofxOscArgBlob&>(arg).get());
        case OFXOSC_TYPE_UNSUPPORTED:
            return std::make_unique<ofxOscArgUnsupported>(static_cast<const ofxOscArgUnsupported&>(arg).getTypeTag());
        default:
            return std::make_unique<ofxOscArg>();
    }
}

}  // namespace

std::string ofxOscArgUnsupported::getTypeName() const {
    switch (typeTag) {
        case 'N':
            return "nil";
        case 'I':
            return "infinitum";
        case 'S':
            return "symbol";
        case 'c':
            return "char";
        case 'b':
            return "blob";
        case 't':
            return "time tag";
        case 'm':
            return "MIDI message";
        case 'r':
            return "RGBA colour";
        // Each bracket is an argument of its own: the wide reader turns the tags "[ii]" into four
        // arguments, array, int32, int32, array.
        case '[':
        case ']':
            return "array";
        default:
            // The std::string has to come first: adding a char to a bare literal would move the
            // pointer instead of appending the character.
            return std::string("unknown type tag '") + typeTag + "'";
    }
}

// The fields are listed by hand because the argument list cannot be copied by default. A new field
// must be added here and in operator=.
ofxOscMessage::ofxOscMessage(const ofxOscMessage& other)
    : address(other.address),
      remoteHost(other.remoteHost),
      remotePort(other.remotePort),
      timeTag(other.timeTag),
      datagramSerial(other.datagramSerial),
      datagramBytes(other.datagramBytes),
      decodeFault(other.decodeFault) {
    appendArgsOf(other);
}

ofxOscMessage& ofxOscMessage::operator=(const ofxOscMessage& other) {
    // Without this test, clearing args below would empty the very message being copied from.
    if (this == &other) return *this;
    address = other.address;
    remoteHost = other.remoteHost;
    remotePort = other.remotePort;
    timeTag = other.timeTag;
    datagramSerial = other.datagramSerial;
    datagramBytes = other.datagramBytes;
    // appendArgsOf copies only a non-empty fault, so an old one would otherwise survive assignment
    // from a message that has none.
    decodeFault.clear();
    args.clear();
    appendArgsOf(other);
    return *this;
}

// The remote endpoint, time tag and datagram fields keep their values, so a reused message still
// carries them until they are set again.
void ofxOscMessage::clear() {
    args.clear();
    address.clear();
    decodeFault.clear();
}

void ofxOscMessage::setAddress(const std::string& newAddress) { address = newAddress; }

void ofxOscMessage::setRemoteEndpoint(const std::string& host, int port) {
    remoteHost = host;
    remotePort = port;
}

// Appends other's arguments from index first on: with five arguments and first 2, those at 2, 3
// and 4. A negative first counts as 0, and one past the end appends no arguments.
void ofxOscMessage::appendArgsOf(const ofxOscMessage& other, int first) {
    args.reserve(args.size() + other.args.size());
    for (std::size_t index = static_cast<std::size_t>(std::max(first, 0)); index < other.args.size(); ++index) {
        args.push_back(copyArg(*other.args[index]));
    }
    // The fault comes along even when first skips arguments, and replaces one already here; a
    // fault-free other leaves the present fault alone.
    if (!other.decodeFault.empty()) decodeFault = other.decodeFault;
}

ofxOscArgType ofxOscMessage::getArgType(int index) const {
    if (index < 0 || index >= getNumArgs()) {
        std::fprintf(stderr, "ofxOscMessage::getArgType: index %d out of bounds\n", index);
        return OFXOSC_TYPE_INDEXOUTOFBOUNDS;
    }
    // The bounds test above has to precede this access; callers depend on the returned type before
    // they cast the argument.
    return arg(index).getType();
}

std::string ofxOscMessage::getArgTypeName(int index) const {
    if (index < 0 || index >= getNumArgs()) {
        std::fprintf(stderr, "ofxOscMessage::getArgTypeName: index %d out of bounds\n", index);
        return "INDEX OUT OF BOUNDS";
    }
    return arg(index).getTypeName();
}

// Only int32 and float are accepted; int64, double and bool end in the error branch with 0. A
// float is cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
int32_t ofxOscMessage::getArgAsInt32(int index) const {
    if (getArgType(index) == OFXOSC_TYPE_INT32) return static_cast<const ofxOscArgInt32&>(arg(index)).get();
    if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
        // The texts name the requested type first; they are written as they stand.
        std::fprintf(stderr, "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument %i\n",
                     index);
        const float value = static_cast<const ofxOscArgFloat&>(arg(index)).get();
        // Out-of-range values (and NaN) have no int32; clamp rather than invoke UB.
        if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
        // The bound is 2^31 because INT32_MAX itself has no exact float. The largest float that
        // passes is 2147483520, which the cast can hold. NaN has already left through the negated
        // test above.
        if (!(value < 2147483648.0f)) return INT32_MAX;
        return static_cast<int32_t>(value);
    }
    std::fprintf(stderr, "ofxOscMessage:getArgAsInt32: error: argument %i is not a number\n", index);
    return 0;
}

// An int32 beyond 2^24 may be rounded: 16777217 comes back as 16777216.
float ofxOscMessage::getArgAsFloat(int index) const {
    if (getArgType(index) == OFXOSC_TYPE_INT32) {
        std::fprintf(stderr, "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument %i\n",
                     index);
        return static_cast<float>(static_cast<const ofxOscArgInt32&>(arg(index)).get());
    }
    if (getArgType(index) == OFXOSC_TYPE_FLOAT) return static_cast<const ofxOscArgFloat&>(arg(index)).get();
    std::fprintf(stderr, "ofxOscMessage:getArgAsFloat: error: argument %i is not a number\n", index);
    return 0;
}

std::string ofxOscMessage::getArgAsString(int index) const {
    if (getArgType(index) == OFXOSC_TYPE_STRING) return static_cast<const ofxOscArgString&>(arg(index)).get();
    if (getArgType(index) == OFXOSC_TYPE_INT32) {
        std::fprintf(stderr, "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument %i\n",
                     index);
        // The longest int32, -2147483648, takes 11 characters and the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%i", static_cast<const ofxOscArgInt32&>(arg(index)).get());
        return text;
    }
    if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
        std::fprintf(stderr, "ofxOscMessage:getArgAsString: warning: converting float to string for argument %i\n",
                     index);
        // %f of the largest float is 46 characters; size the text for it.
        char text[64];
        // Six decimals are written, so 0.5 becomes "0.500000".
        std::snprintf(text, sizeof text, "%f",
                      static_cast<double>(static_cast<const ofxOscArgFloat&>(arg(index)).get()));
        return text;
    }
    std::fprintf(stderr, "ofxOscMessage:getArgAsString: error: argument %i is not a string\n", index);
    return "";
}

// Takes all four numeric types and, unlike the int32 and float getters, converts without a
// warning. Only int64 can lose precision, beyond 2^53.
double ofxOscMessage::getArgAsDouble(int index) const {
    switch (getArgType(index)) {
        case OFXOSC_TYPE_INT32:
            return static_cast<const ofxOscArgInt32&>(arg(index)).get();
        case OFXOSC_TYPE_FLOAT:
            return static_cast<const ofxOscArgFloat&>(arg(index)).get();
        case OFXOSC_TYPE_INT64:
            return static_cast<double>(static_cast<const ofxOscArgInt64&>(arg(index)).get());
        case OFXOSC_TYPE_DOUBLE:
            return static_cast<const ofxOscArgDouble&>(arg(index)).get();
        default:
            std::fprintf(stderr, "ofxOscMessage:getArgAsDouble: error: argument %i is not a number\n", index);
            return 0;
    }
}

// Floats and doubles are refused, not truncated.
int64_t ofxOscMessage::getArgAsInt64(int index) const {
    if (getArgType(index) == OFXOSC_TYPE_INT32) return static_cast<const ofxOscArgInt32&>(arg(index)).get();
    if (getArgType(index) == OFXOSC_TYPE_INT64) return static_cast<const ofxOscArgInt64&>(arg(index)).get();
    std::fprintf(stderr, "ofxOscMessage:getArgAsInt64: error: argument %i is not an integer\n", index);
    return 0;
}

// The answer comes from the type alone, as true and false are separate types. Numbers do not
// count: an int32 of 1 logs an error and gives false.
bool ofxOscMessage::getArgAsBool(int index) const {
    const ofxOscArgType type = getArgType(index);
    if (type == OFXOSC_TYPE_TRUE || type == OFXOSC_TYPE_FALSE) return type == OFXOSC_TYPE_TRUE;
    std::fprintf(stderr, "ofxOscMessage:getArgAsBool: error: argument %i is not true or false\n", index);
    return false;
}

uint64_t ofxOscMessage::getArgAsTimeTag(int index) const {
    if (getArgType(index) == OFXOSC_TYPE_TIMETAG) return static_cast<const ofxOscArgTimeTag&>(arg(index)).get();
    std::fprintf(stderr, "ofxOscMessage:getArgAsTimeTag: error: argument %i is not a time tag\n", index);
    return 0;
}

const std::string& ofxOscMessage::getArgAsBlob(int index) const {
    // Static because the function returns a reference, which must stay valid after a mismatch. An
    // empty blob looks the same to the caller; getArgType tells them apart.
    static const std::string none;
    if (getArgType(index) == OFXOSC_TYPE_BLOB) return static_cast<const ofxOscArgBlob&>(arg(index)).get();
    std::fprintf(stderr, "ofxOscMessage:getArgAsBlob: error: argument %i is not a blob\n", index);
    return none;
}

// Taken by value and moved on, so the decoder can hand over a large blob without copying its
// bytes.
void ofxOscMessage::addBlobArg(std::string bytes) { args.push_back(std::make_unique<ofxOscArgBlob>(std::move(bytes))); }

// Received time tag arguments do not come this way: the wide reader skips their eight bytes and
// records them with addUnsupportedArg.
void ofxOscMessage::addTimeTagArg(uint64_t tag) { args.push_back(std::make_unique<ofxOscArgTimeTag>(tag)); }

void ofxOscMessage::addIntArg(int32_t value) { args.push_back(std::make_unique<ofxOscArgInt32>(value)); }

void ofxOscMessage::addFloatArg(float value) { args.push_back(std::make_unique<ofxOscArgFloat>(value)); }

void ofxOscMessage::addStringArg(const std::string& value) { args.push_back(std::make_unique<ofxOscArgString>(value)); }

void ofxOscMessage::addInt64Arg(int64_t value) { args.push_back(std::make_unique<ofxOscArgInt64>(value)); }

void ofxOscMessage::addDoubleArg(double value) { args.push_back(std::make_unique<ofxOscArgDouble>(value)); }

// One class serves both types, which is why copyArg handles them in one case.
void ofxOscMessage::addBoolArg(bool value) { args.push_back(std::make_unique<ofxOscArgBool>(value)); }

// Keeps the tag but no value. encodeOscMessage writes neither for such an argument, so a message
// encoded again has fewer arguments than it holds here.
void ofxOscMessage::addUnsupportedArg(char typeTag) { args.push_back(std::make_unique<ofxOscArgUnsupported>(typeTag)); }
