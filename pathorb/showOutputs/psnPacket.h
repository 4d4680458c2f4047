#pragma once

// PosiStageNet 2 packets, as the protocol lays them out: every part is a chunk, a 32-bit
// little-endian header (bits 0-15 its id, 16-30 the length of its data, bit 31 set when
// the data is sub-chunks) before its data; every number is little endian.
//
//   data packet (0x6755)                 info packet (0x6756)
//     packet header (0x0000)               packet header (0x0000)
//     tracker list (0x0001)                system name (0x0001): its bytes, no terminator
//       tracker (its id)                   tracker list (0x0002)
//         position (0x0000): x, y, z         tracker (its id)
//         speed (0x0001): x, y, z              name (0x0000): its bytes
//
// The packet header is the packet's time in microseconds (64 bits), the protocol's
// version (high byte, then low), the frame's id and how many packets the frame has (a
// byte each): a frame of more trackers than one packet holds goes out as several, each
// within kPsnLargestPacket bytes, every one a whole packet (its header, its own tracker
// list) with the frame's id and count. Positions are metres, speeds metres a second, as
// 32-bit floats; the axes are the protocol's: x right, y up, z towards the audience.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kPsnDataPacket = 0x6755;
constexpr uint16_t kPsnInfoPacket = 0x6756;
constexpr uint16_t kPsnPacketHeader = 0x0000;
constexpr uint16_t kPsnDataTrackerList = 0x0001;
constexpr uint16_t kPsnTrackerPosition = 0x0000;
constexpr uint16_t kPsnTrackerSpeed = 0x0001;
constexpr uint16_t kPsnInfoSystemName = 0x0001;
constexpr uint16_t kPsnInfoTrackerList = 0x0002;
constexpr uint16_t kPsnInfoTrackerName = 0x0000;
constexpr uint8_t kPsnVersionHigh = 2;
constexpr uint8_t kPsnVersionLow = 3;
// The largest UDP payload the protocol allows a packet, an Ethernet frame's.
constexpr std::size_t kPsnLargestPacket = 1500;
// A frame's packets are counted in a byte.
constexpr std::size_t kPsnMostPacketsAFrame = 255;
// The protocol's own destination: its multicast group and port.
constexpr const char* kPsnGroup = "236.10.10.10";
constexpr int kPsnPort = 56565;

struct PsnTracker {
    uint16_t id = 0;
    std::string name;
    std::array<float, 3> position{};
    std::array<float, 3> speed{};
};

using PsnPacket = std::vector<uint8_t>;

// The data packets of one frame: every tracker's position and speed, in order, split
// over as many packets as largest bytes need (one with an empty list when there are no
// trackers). Trackers beyond what kPsnMostPacketsAFrame packets hold are left out.
std::vector<PsnPacket> psnDataPackets(const std::vector<PsnTracker>& trackers, uint64_t timestampMicros,
                                      uint8_t frameId, std::size_t largest = kPsnLargestPacket);
// The info packets of one frame: the system's name in each, every tracker's name once.
// A name is cut to what a packet holds beside its header and the system's name.
std::vector<PsnPacket> psnInfoPackets(const std::string& systemName, const std::vector<PsnTracker>& trackers,
                                      uint64_t timestampMicros, uint8_t frameId,
                                      std::size_t largest = kPsnLargestPacket);
