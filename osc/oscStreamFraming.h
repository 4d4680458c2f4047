#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// OSC packets over a byte stream (TCP), in either of the two framings peers use:
//   size  OSC 1.0's: each packet follows its size, a big-endian int32;
//   slip  OSC 1.1's: each packet ends with END (0xC0), SLIP's (RFC 1055): an END or ESC
//         (0xDB) within it is sent as ESC ESC_END (0xDC) or ESC ESC_ESC (0xDD). An END
//         before a packet too, and so an empty packet between two ENDs, is taken as
//         nothing.
// A stream opened with "automatic" takes its framing from its first byte: END means
// SLIP, anything else a size prefix (whose first byte is never 0xC0, since that would
// make the size negative).
enum class StreamFraming { size, slip, automatic };

// END, ESC and the two bytes that follow ESC in a SLIP stream.
constexpr unsigned char kSlipEnd = 0xC0;
constexpr unsigned char kSlipEsc = 0xDB;
constexpr unsigned char kSlipEscEnd = 0xDC;
constexpr unsigned char kSlipEscEsc = 0xDD;

// One stream's packets as its bytes arrive, in whatever pieces. A packet longer than
// largestPacket (its size prefix says so, or its SLIP bytes run past it) or a negative
// size prefix is a fault: nothing after it can be trusted, and the stream is to be
// closed. In SLIP, ESC followed by anything but ESC_END or ESC_ESC stands for that byte,
// as RFC 1055 leaves it. A stream that ends midway through a packet loses that packet
// alone.
class OscStreamDeframer {
public:
    OscStreamDeframer(StreamFraming framing, std::size_t largestPacket);

    // Calls packet(bytes) for each packet that bytes complete, in order; returns "" or the
    // fault that ends the stream (nothing more is taken after one).
    std::string feed(const char* bytes, std::size_t size, const std::function<void(std::string&& packet)>& packet);

    // The framing in use: automatic until the first byte has come.
    StreamFraming framing() const { return chosen; }
    // Whether bytes of a packet not yet complete have come.
    bool midPacket() const;
    // What the packet under way holds so far.
    std::size_t bytesWaiting() const { return current.size() + sizeBytes; }

private:
    std::string feedSized(const char* bytes, std::size_t size, const std::function<void(std::string&&)>& packet);
    std::string feedSlip(const char* bytes, std::size_t size, const std::function<void(std::string&&)>& packet);
    std::string tooLong() const;

    StreamFraming chosen;
    std::size_t largest;
    std::string fault;
    std::string current;  // the packet under way
    // A size prefix: its bytes read so far, and, once whole, the packet's size.
    unsigned char sizePrefix[4] = {};
    std::size_t sizeBytes = 0;
    std::size_t wanted = 0;
    bool sizeKnown = false;
    bool escaped = false;  // SLIP: the last byte was ESC
};

// packet's bytes as framing sends them on a stream: after its size, or SLIP with an END
// before and after (a peer that missed the end of a packet before starts afresh).
// framing must be size or slip.
std::string framePacket(StreamFraming framing, const std::string& packet);
