#pragma once

#include <cstdint>
#include <string>

// Type codes of message arguments. OFXOSC_TYPE_INDEXOUTOFBOUNDS is what getArgType
// answers for an index at or beyond the argument count.
enum ofxOscArgType {
    OFXOSC_TYPE_NONE = 0,
    OFXOSC_TYPE_INT32 = 1,
    OFXOSC_TYPE_FLOAT = 2,
    OFXOSC_TYPE_STRING = 3,
    OFXOSC_TYPE_BLOB = 4,
    OFXOSC_TYPE_BUNDLE = 5,
    OFXOSC_TYPE_INDEXOUTOFBOUNDS = 6,
};

// One argument of an OSC message; a message owns its arguments.
class ofxOscArg {
public:
    virtual ~ofxOscArg() = default;
    virtual ofxOscArgType getType() const { return OFXOSC_TYPE_NONE; }
    virtual std::string getTypeName() const { return "none"; }
};

class ofxOscArgInt32 : public ofxOscArg {
public:
    explicit ofxOscArgInt32(int32_t value) : value(value) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_INT32; }
    std::string getTypeName() const override { return "int32"; }
    int32_t get() const { return value; }

private:
    int32_t value;
};

class ofxOscArgFloat : public ofxOscArg {
public:
    explicit ofxOscArgFloat(float value) : value(value) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_FLOAT; }
    std::string getTypeName() const override { return "float"; }
    float get() const { return value; }

private:
    float value;
};

class ofxOscArgString : public ofxOscArg {
public:
    explicit ofxOscArgString(std::string value) : value(std::move(value)) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_STRING; }
    std::string getTypeName() const override { return "string"; }
    const std::string& get() const { return value; }

private:
    std::string value;
};
