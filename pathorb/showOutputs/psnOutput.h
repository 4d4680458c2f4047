#pragma once

// The tracks as PosiStageNet trackers (psnPacket.h), off unless --psn or /pathorb/psn 1
// asks for it. Each visible track is the tracker of its order (shownTracks.h), named by
// its id; its position is its row's point taken from origin and times scale (the data's
// axes are the protocol's: x right, y up, z towards the camera), its speed the change
// of that position since the frame's last data packets over the time between them (0
// in the first packets a track is in). Data packets go out once a frame, at most rate
// frames a second; info packets (the system's name, every tracker's name) once a second.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "showOutputs/psnPacket.h"
#include "showOutputs/shownTracks.h"
#include "showOutputs/udpTarget.h"

constexpr double kPsnLowestRate = 60.0;
constexpr double kPsnHighestRate = 1000.0;
constexpr int64_t kPsnInfoPeriodMicros = 1000000;
constexpr const char* kPsnSystemName = "pathorb";

struct PsnSettings {
    bool enabled = false;
    HostAndPort target{kPsnGroup, kPsnPort};
    double scale = 1.0;  // metres a unit of the data
    std::array<double, 3> origin{};
    double rate = kPsnLowestRate;  // data frames a second at most
};

// A frame's trackers from the tracks: position by the settings, speed from previous
// (each tracker's last position, by name) over seconds (none: no speed yet).
std::vector<PsnTracker> psnTrackers(const std::vector<ShownTrack>& tracks, const PsnSettings& settings,
                                    const std::map<std::string, std::array<float, 3>>& previous, double seconds);

struct PsnOutput {
    PsnSettings settings;
    UdpTarget socket;
    HostAndPort opened;  // what socket was opened for
    bool started = false;
    int64_t startMicros = 0;
    int64_t nextDataMicros = 0;
    int64_t nextInfoMicros = 0;
    int64_t lastDataMicros = 0;
    uint8_t dataFrame = 0;
    uint8_t infoFrame = 0;
    std::map<std::string, std::array<float, 3>> lastPositions;
    std::size_t lastTrackers = 0;
};

// Once a frame, after the tracks found their rows: what is due goes out. Off, it only
// forgets what it sent, so that switching on starts afresh.
void sendPsn(PsnOutput& output, const std::vector<ShownTrack>& tracks, int64_t nowMicros);
