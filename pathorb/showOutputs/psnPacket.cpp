/*
 * Builds the bytes of PosiStageNet packets, which are chunks nested in chunks, each a four-byte
 * header followed by its data. The two public functions first encode every tracker as a finished
 * chunk, then packets() shares the chunks out over as many packets as the size limit calls for,
 * and PacketShape::packet writes each one. A header comes before its data and carries its length,
 * so sizes are worked out first and must agree exactly with the bytes appended afterwards.
 */
#include "showOutputs/psnPacket.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kChunkHeaderBytes = 4;
// The 12 bytes are the timestamp's 8, the version's 2, the frame id and the packet count.
constexpr std::size_t kPacketHeaderBytes = kChunkHeaderBytes + 12;
// A chunk's length field holds 15 bits.
constexpr std::size_t kLongestChunkData = 0x7fff;

void putLittleEndian(PsnPacket& bytes, uint64_t value, int count) {
    // Shifts take the lowest byte first whatever the machine's own byte order: 0x1234 in two bytes
    // becomes 34 12.
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putChunkHeader(PsnPacket& bytes, uint16_t id, std::size_t dataLength, bool hasSubChunks) {
    // The id fills the low 16 bits, the length the next 15, and the top bit marks sub-chunks. Id 1
    // with 12 bytes of plain data is 0x000C0001, written 01 00 0C 00; with sub-chunks the last
    // byte would be 80.
    const uint32_t word = static_cast<uint32_t>(id) | (static_cast<uint32_t>(dataLength & kLongestChunkData) << 16) |
                          (hasSubChunks ? 0x80000000u : 0u);
    putLittleEndian(bytes, word, 4);
}

void putFloats(PsnPacket& bytes, const std::array<float, 3>& values) {
    for (const float value : values) {
        uint32_t bits = 0;
        // Copies the float's bit pattern; a cast would convert the number instead.
        std::memcpy(&bits, &value, sizeof bits);
        putLittleEndian(bytes, bits, 4);
    }
}

void putVector(PsnPacket& bytes, uint16_t id, const std::array<float, 3>& values) {
    putChunkHeader(bytes, id, 12, false);
    putFloats(bytes, values);
}

void putText(PsnPacket& bytes, uint16_t id, const std::string& text) {
    // The text has no terminating zero: its end is known only from this length.
    putChunkHeader(bytes, id, text.size(), false);
    bytes.insert(bytes.end(), text.begin(), text.end());
}

PsnPacket dataTracker(const PsnTracker& tracker) {
    PsnPacket bytes;
    // 32 bytes of data, the two vectors below with their headers; with its own header the chunk is
    // 36 bytes. A field added here has to be added to this length too.
    putChunkHeader(bytes, tracker.id, 2 * (kChunkHeaderBytes + 12), true);
    putVector(bytes, kPsnTrackerPosition, tracker.position);
    putVector(bytes, kPsnTrackerSpeed, tracker.speed);
    return bytes;
}

PsnPacket infoTracker(const PsnTracker& tracker, std::size_t longestName) {
    // Cut so that one long name cannot make a chunk that fits in no packet.
    const std::string name = tracker.name.substr(0, longestName);
    PsnPacket bytes;
    putChunkHeader(bytes, tracker.id, kChunkHeaderBytes + name.size(), true);
    putText(bytes, kPsnInfoTrackerName, name);
    return bytes;
}

// What every packet of a frame holds before its trackers, and how to close one.
struct PacketShape {
    uint16_t packetId;
    uint16_t listId;
    PsnPacket beforeList;  // the system name's chunk, for info packets
    uint64_t timestampMicros;
    uint8_t frameId;

    std::size_t fixedBytes() const {
        // In order: the packet's own header, the packet header chunk, whatever precedes the list,
        // and the list's header. With nothing before the list that is 4 + 16 + 0 + 4 = 24.
        return kChunkHeaderBytes + kPacketHeaderBytes + beforeList.size() + kChunkHeaderBytes;
    }

    PsnPacket packet(const std::vector<const PsnPacket*>& trackers, uint8_t packetCount) const {
        std::size_t listLength = 0;
        for (const PsnPacket* tracker : trackers) listLength += tracker->size();
        PsnPacket bytes;
        bytes.reserve(fixedBytes() + listLength);
        // A chunk's length leaves out its own header, hence the subtraction.
        putChunkHeader(bytes, packetId, fixedBytes() - kChunkHeaderBytes + listLength, true);
        putChunkHeader(bytes, kPsnPacketHeader, 12, false);
        putLittleEndian(bytes, timestampMicros, 8);
        bytes.push_back(kPsnVersionHigh);
        bytes.push_back(kPsnVersionLow);
        bytes.push_back(frameId);
        bytes.push_back(packetCount);
        bytes.insert(bytes.end(), beforeList.begin(), beforeList.end());
        putChunkHeader(bytes, listId, listLength, true);
        for (const PsnPacket* tracker : trackers) bytes.insert(bytes.end(), tracker->begin(), tracker->end());
        return bytes;
    }
};

// The trackers' chunks, as many a packet as fit within largest, and the packets.
std::vector<PsnPacket> packets(const PacketShape& shape, const std::vector<PsnPacket>& trackers, std::size_t largest) {
    // The outermost chunk has the same 15-bit length, so a packet cannot exceed 32767 + 4 bytes
    // whatever the caller allows.
    largest = std::min(largest, kLongestChunkData + kChunkHeaderBytes);
    // Starts with one empty group, so a frame without trackers still yields a packet with an empty
    // list. The groups point into trackers and copy nothing.
    std::vector<std::vector<const PsnPacket*>> groups(1);
    std::size_t filled = shape.fixedBytes();
    for (const PsnPacket& tracker : trackers) {
        // With a limit of 1500, data packets hold (1500 - 24) / 36 = 41 trackers, and the 42nd
        // opens a new packet.
        if (filled + tracker.size() > largest && !groups.back().empty()) {
            // At the limit on packets the remaining trackers are left out of this frame.
            if (groups.size() == kPsnMostPacketsAFrame) break;
            groups.emplace_back();
            filled = shape.fixedBytes();
        }
        // True only for a chunk too large even for a packet of its own.
        if (filled + tracker.size() > largest) break;
        groups.back().push_back(&tracker);
        filled += tracker.size();
    }
    std::vector<PsnPacket> result;
    // Each packet states how many the frame has, which is known only once the grouping is done, so
    // they are written in a second pass.
    for (const auto& group : groups) result.push_back(shape.packet(group, static_cast<uint8_t>(groups.size())));
    return result;
}

}  // namespace

std::vector<PsnPacket> psnDataPackets(const std::vector<PsnTracker>& trackers, uint64_t timestampMicros,
                                      uint8_t frameId, std::size_t largest) {
    const PacketShape shape{kPsnDataPacket, kPsnDataTrackerList, {}, timestampMicros, frameId};
    std::vector<PsnPacket> chunks;
    chunks.reserve(trackers.size());
    for (const PsnTracker& tracker : trackers) chunks.push_back(dataTracker(tracker));
    return packets(shape, chunks, largest);
}

std::vector<PsnPacket> psnInfoPackets(const std::string& systemName, const std::vector<PsnTracker>& trackers,
                                      uint64_t timestampMicros, uint8_t frameId, std::size_t largest) {
    PacketShape shape{kPsnInfoPacket, kPsnInfoTrackerList, {}, timestampMicros, frameId};
    // The least a tracker needs: its own header and that of an empty name.
    const std::size_t roomForName = 2 * kChunkHeaderBytes;
    // Measured while beforeList is still empty; the added header is the system name's.
    const std::size_t bare = shape.fixedBytes() + kChunkHeaderBytes;
    // Leaves space for at least one tracker with an empty name. The comparison comes first because
    // the unsigned subtraction would wrap. With a limit of 1500 it is 1500 - 28 - 8 = 1464.
    const std::size_t longestSystemName = largest > bare + roomForName ? largest - bare - roomForName : 0;
    putText(shape.beforeList, kPsnInfoSystemName, systemName.substr(0, longestSystemName));
    // Taken after the system name is in place, so its bytes count: a 7-byte name makes this 24 +
    // 11 + 8 = 43, leaving 1457 of 1500 for a tracker's name.
    const std::size_t fixed = shape.fixedBytes() + roomForName;
    const std::size_t longestName = largest > fixed ? largest - fixed : 0;
    std::vector<PsnPacket> chunks;
    chunks.reserve(trackers.size());
    for (const PsnTracker& tracker : trackers) chunks.push_back(infoTracker(tracker, longestName));
    return packets(shape, chunks, largest);
}
