#pragma once

// OSC datagrams written by hand, independently of the encoder, for feeding the decoder
// and the receiver.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace osc_test {

using Bytes = std::vector<char>;

inline Bytes operator+(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A string with its terminating zero, padded with zeros to a multiple of four bytes.
inline Bytes oscString(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back('\0');
    while (bytes.size() % 4 != 0) bytes.push_back('\0');
    return bytes;
}

// Bytes as written, embedded zeros included: raw(std::string("\0\0", 2)).
inline Bytes raw(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The first length bytes of bytes.
inline Bytes cut(const Bytes& bytes, std::size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

inline Bytes bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A message whose arguments are already encoded; tags without the leading comma.
inline Bytes message(const std::string& address, const std::string& tags, const Bytes& arguments = {}) {
    return oscString(address) + oscString("," + tags) + arguments;
}

// A message with one string argument.
inline Bytes word(const std::string& address, const std::string& text) {
    return message(address, "s", oscString(text));
}

// A message with one int32 argument.
inline Bytes number(const std::string& address, int32_t value) {
    return message(address, "i", bigEndian(static_cast<uint32_t>(value)));
}

inline Bytes bundle(const std::vector<Bytes>& elements, uint64_t timeTag = 1) {
    Bytes bytes = oscString("#bundle") + bigEndian(static_cast<uint32_t>(timeTag >> 32)) +
                  bigEndian(static_cast<uint32_t>(timeTag));
    for (const Bytes& element : elements) bytes = bytes + bigEndian(static_cast<uint32_t>(element.size())) + element;
    return bytes;
}

}  // namespace osc_test
