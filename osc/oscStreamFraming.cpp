/*
 * Cuts a byte stream into OSC packets and, in the other direction, wraps one packet for sending.
 * feed settles the framing on the first byte, then hands each piece to the size-prefix or the SLIP
 * parser, which passes every completed packet to the callback. Both parsers keep their progress in
 * members, so a piece may end anywhere, even inside a size prefix or between ESC and the byte
 * after it. A fault is stored, and later calls return it without reading anything.
 */
#include "oscStreamFraming.h"

#include <algorithm>

namespace {

constexpr std::size_t kSizePrefixBytes = 4;
// Room made ahead for a packet whose size its prefix gives: no more than a read brings,
// so that a prefix alone never claims the memory it names.
constexpr std::size_t kReservedAhead = 64u << 10;

}  // namespace

OscStreamDeframer::OscStreamDeframer(StreamFraming framing, std::size_t largestPacket)
    : chosen(framing), largest(largestPacket) {}

// sizeKnown covers a prefix that is whole while no body byte has come; escaped covers an ESC that
// opens a packet, when current is still empty.
bool OscStreamDeframer::midPacket() const { return sizeBytes > 0 || sizeKnown || !current.empty() || escaped; }

std::string OscStreamDeframer::tooLong() const { return "a packet longer than " + std::to_string(largest) + " bytes"; }

std::string OscStreamDeframer::feed(const char* bytes, std::size_t size,
                                    const std::function<void(std::string&& packet)>& packet) {
    if (!fault.empty() || size == 0) return fault;
    if (chosen == StreamFraming::automatic) {
        // The byte is only looked at here, not consumed: the chosen parser reads it again, as an
        // empty packet's END or as the first prefix byte.
        chosen = static_cast<unsigned char>(bytes[0]) == kSlipEnd ? StreamFraming::slip : StreamFraming::size;
    }
    fault = chosen == StreamFraming::slip ? feedSlip(bytes, size, packet) : feedSized(bytes, size, packet);
    return fault;
}

std::string OscStreamDeframer::feedSized(const char* bytes, std::size_t size,
                                         const std::function<void(std::string&&)>& packet) {
    std::size_t at = 0;
    while (at < size) {
        if (!sizeKnown) {
            sizePrefix[sizeBytes++] = static_cast<unsigned char>(bytes[at++]);
            if (sizeBytes < kSizePrefixBytes) continue;
            const uint32_t raw = uint32_t{sizePrefix[0]} << 24 | uint32_t{sizePrefix[1]} << 16 |
                                 uint32_t{sizePrefix[2]} << 8 | uint32_t{sizePrefix[3]};
            sizeBytes = 0;
            // Tested before the limit, since as an unsigned number a negative size would be
            // reported as too long.
            if (static_cast<int32_t>(raw) < 0) return "a negative packet size";
            if (raw > largest) return tooLong();
            wanted = raw;
            sizeKnown = wanted > 0;  // an empty packet carries nothing
            current.clear();
            current.reserve(std::min(wanted, kReservedAhead));
            continue;
        }
        // Takes no more than the packet still lacks: with wanted 10, 4 held and 20 bytes left, it
        // takes 6 and leaves 14 for the next prefix.
        const std::size_t taken = std::min(wanted - current.size(), size - at);
        current.append(bytes + at, taken);
        at += taken;
        if (current.size() < wanted) continue;
        sizeKnown = false;
        std::string whole;
        // The swap empties current before the callback runs, so the next packet starts clean.
        whole.swap(current);
        packet(std::move(whole));
    }
    return {};
}

std::string OscStreamDeframer::feedSlip(const char* bytes, std::size_t size,
                                        const std::function<void(std::string&&)>& packet) {
    for (std::size_t at = 0; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == kSlipEnd) {
            // An END right after ESC still ends the packet; the pending ESC is dropped.
            escaped = false;
            if (current.empty()) continue;
            std::string whole;
            whole.swap(current);
            packet(std::move(whole));
            continue;
        }
        if (escaped) {
            escaped = false;
            current.push_back(static_cast<char>(byte == kSlipEscEnd   ? kSlipEnd
                                                : byte == kSlipEscEsc ? kSlipEsc
                                                                      : byte));
        } else if (byte == kSlipEsc) {
            escaped = true;
            continue;
        } else {
            current.push_back(static_cast<char>(byte));
        }
        // Checked after unescaping, so an escaped pair counts as one byte.
        if (current.size() > largest) return tooLong();
    }
    return {};
}

std::string framePacket(StreamFraming framing, const std::string& packet) {
    std::string framed;
    if (framing != StreamFraming::slip) {
        const auto size = static_cast<uint32_t>(packet.size());
        framed.reserve(kSizePrefixBytes + packet.size());
        for (int shift = 24; shift >= 0; shift -= 8) framed.push_back(static_cast<char>((size >> shift) & 0xFF));
        return framed += packet;
    }
    // Only an estimate; a packet with many escaped bytes makes the string grow further. The bytes
    // 41 C0 42 go out as C0 41 DB DC 42 C0.
    framed.reserve(packet.size() + packet.size() / 16 + 2);
    framed.push_back(static_cast<char>(kSlipEnd));
    for (const char character : packet) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte == kSlipEnd || byte == kSlipEsc) {
            framed.push_back(static_cast<char>(kSlipEsc));
            framed.push_back(static_cast<char>(byte == kSlipEnd ? kSlipEscEnd : kSlipEscEsc));
        } else {
            framed.push_back(character);
        }
    }
    framed.push_back(static_cast<char>(kSlipEnd));
    return framed;
}
