#pragma once

// The tracks as ADM-OSC objects, off until --adm-osc or /pathorb/adm-osc names a
// destination. Each visible track is object N, its order plus one (shownTracks.h), sent
// as /adm/obj/N/xyz x y z: its row's point within the box, each axis mapped to -1..1 and
// held there, in ADM's axes: x left to right (the data's x), y back to front (the data's
// z, its largest at the back: the camera looks down -z), z down to up (the data's y).
// The box is the user's, or else the box of every visible track's rows. Each destination
// gets an object's position only when it changed since what that destination last got,
// at most rate times a second; a new destination gets every object.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "showOutputs/shownTracks.h"
#include "showOutputs/udpTarget.h"

constexpr double kAdmOscDefaultRate = 50.0;
constexpr double kAdmOscHighestRate = 1000.0;
constexpr std::size_t kAdmOscMostDestinations = 16;

struct AdmOscSettings {
    double rate = kAdmOscDefaultRate;
    std::optional<DataBox> box;  // none: the data's box
};

// A point's ADM-OSC position in box (see above); an axis the box is flat on is 0.
std::array<float, 3> admPosition(const std::array<double, 3>& point, const DataBox& box);
// "/adm/obj/N/xyz".
std::string admObjectAddress(int object);

struct AdmOscDestination {
    HostAndPort target;
    UdpTarget socket;
    // What it last got, by object (its index one less than the object's number).
    std::vector<std::optional<std::array<float, 3>>> sent;
};

struct AdmOscOutput {
    AdmOscSettings settings;
    std::vector<AdmOscDestination> destinations;
    TracksBox dataBox;
    int64_t nextMicros = 0;
    std::size_t lastObjects = 0;
};

// Empty when target is now one of the destinations (it already was, or its socket
// opened), else why not.
std::string addAdmOscDestination(AdmOscOutput& output, const HostAndPort& target);
// The destinations as "HOST:PORT HOST:PORT".
std::string admOscDestinationsText(const AdmOscOutput& output);

// Once a frame, after the tracks found their rows: the changes, when due.
void sendAdmOsc(AdmOscOutput& output, const std::vector<ShownTrack>& tracks, const VisualizerState& main,
                const PathSet& paths, int64_t nowMicros);
