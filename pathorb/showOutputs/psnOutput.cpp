#include "showOutputs/psnOutput.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "showOutputs/pacing.h"

namespace {

float metres(double value) {
    if (!std::isfinite(value)) return 0.0f;
    const double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::fmax(-largest, std::fmin(largest, value)));
}

void sendAll(UdpTarget& socket, const std::vector<PsnPacket>& packets) {
    for (const PsnPacket& packet : packets) socket.send(packet.data(), packet.size());
}

bool openFor(PsnOutput& output) {
    if (output.socket.isOpen() && output.opened == output.settings.target) return true;
    const std::string why = output.socket.open(output.settings.target);
    output.opened = output.settings.target;
    if (!why.empty()) {
        std::fprintf(stderr, "psn: %s\n", why.c_str());
        output.settings.enabled = false;
        return false;
    }
    return true;
}

}  // namespace

std::vector<PsnTracker> psnTrackers(const std::vector<ShownTrack>& tracks, const PsnSettings& settings,
                                    const std::map<std::string, std::array<float, 3>>& previous, double seconds) {
    std::vector<PsnTracker> trackers;
    trackers.reserve(tracks.size());
    for (const ShownTrack& track : tracks) {
        if (track.order > std::numeric_limits<uint16_t>::max()) break;
        PsnTracker tracker;
        tracker.id = static_cast<uint16_t>(track.order);
        tracker.name = track.name;
        for (int axis = 0; axis < 3; ++axis) {
            tracker.position[axis] = metres((track.point[axis] - settings.origin[axis]) * settings.scale);
        }
        const auto before = previous.find(track.name);
        if (before != previous.end() && seconds > 0) {
            for (int axis = 0; axis < 3; ++axis) {
                tracker.speed[axis] = metres((double(tracker.position[axis]) - before->second[axis]) / seconds);
            }
        }
        trackers.push_back(std::move(tracker));
    }
    return trackers;
}

void sendPsn(PsnOutput& output, const std::vector<ShownTrack>& tracks, int64_t nowMicros) {
    if (!output.settings.enabled || !openFor(output)) {
        output.started = false;
        output.lastPositions.clear();
        output.lastTrackers = 0;
        return;
    }
    if (!output.started) {
        output.started = true;
        output.startMicros = nowMicros;
        output.nextDataMicros = nowMicros;
        output.nextInfoMicros = nowMicros;
    }
    const bool dataDue = nowMicros >= output.nextDataMicros;
    const bool infoDue = nowMicros >= output.nextInfoMicros;
    if (!dataDue && !infoDue) return;
    const double seconds = output.lastPositions.empty() ? 0.0 : (nowMicros - output.lastDataMicros) / 1e6;
    std::vector<PsnTracker> trackers = psnTrackers(tracks, output.settings, output.lastPositions, seconds);
    const uint64_t timestamp = static_cast<uint64_t>(nowMicros - output.startMicros);
    if (dataDue) {
        sendAll(output.socket, psnDataPackets(trackers, timestamp, output.dataFrame++));
        output.lastPositions.clear();
        for (const PsnTracker& tracker : trackers) output.lastPositions[tracker.name] = tracker.position;
        output.lastDataMicros = nowMicros;
        output.lastTrackers = trackers.size();
        const int64_t period = static_cast<int64_t>(1e6 / output.settings.rate);
        output.nextDataMicros = nextDue(output.nextDataMicros, period, nowMicros);
    }
    if (infoDue) {
        sendAll(output.socket, psnInfoPackets(kPsnSystemName, trackers, timestamp, output.infoFrame++));
        output.nextInfoMicros = nextDue(output.nextInfoMicros, kPsnInfoPeriodMicros, nowMicros);
    }
}
