#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
    OFXOSC_TYPE_INT64 = 7,
    OFXOSC_TYPE_DOUBLE = 8,
    OFXOSC_TYPE_TRUE = 9,
    OFXOSC_TYPE_FALSE = 10,
    // Any other type tag: kept by its letter only, so that a message carrying it can be
    // refused by name rather than lost.
    OFXOSC_TYPE_UNSUPPORTED = 11,
    // An OSC time tag (t), as replies carry one; received ones are kept as unsupported.
    OFXOSC_TYPE_TIMETAG = 12,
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

class ofxOscArgInt64 : public ofxOscArg {
public:
    explicit ofxOscArgInt64(int64_t value) : value(value) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_INT64; }
    std::string getTypeName() const override { return "int64"; }
    int64_t get() const { return value; }

private:
    int64_t value;
};

class ofxOscArgDouble : public ofxOscArg {
public:
    explicit ofxOscArgDouble(double value) : value(value) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_DOUBLE; }
    std::string getTypeName() const override { return "double"; }
    double get() const { return value; }

private:
    double value;
};

class ofxOscArgBool : public ofxOscArg {
public:
    explicit ofxOscArgBool(bool value) : value(value) {}
    ofxOscArgType getType() const override { return value ? OFXOSC_TYPE_TRUE : OFXOSC_TYPE_FALSE; }
    std::string getTypeName() const override { return value ? "true" : "false"; }
    bool get() const { return value; }

private:
    bool value;
};

class ofxOscArgTimeTag : public ofxOscArg {
public:
    explicit ofxOscArgTimeTag(uint64_t value) : value(value) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_TIMETAG; }
    std::string getTypeName() const override { return "time tag"; }
    uint64_t get() const { return value; }

private:
    uint64_t value;
};

// An OSC blob (b): its bytes as they came.
class ofxOscArgBlob : public ofxOscArg {
public:
    explicit ofxOscArgBlob(std::string bytes) : bytes(std::move(bytes)) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_BLOB; }
    std::string getTypeName() const override { return "blob"; }
    const std::string& get() const { return bytes; }

private:
    std::string bytes;
};

// An argument of a type the programs do not take; only its type tag is kept.
class ofxOscArgUnsupported : public ofxOscArg {
public:
    explicit ofxOscArgUnsupported(char typeTag) : typeTag(typeTag) {}
    ofxOscArgType getType() const override { return OFXOSC_TYPE_UNSUPPORTED; }
    // The OSC name of the type ("symbol", "blob", ...), or "unknown type tag 'x'".
    std::string getTypeName() const override;
    char getTypeTag() const { return typeTag; }

private:
    char typeTag;
};
