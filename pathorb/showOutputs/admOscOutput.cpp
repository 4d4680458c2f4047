/*
 * Sends track positions as OSC messages over UDP, scaled to -1..1 within a box. The frame loop
 * calls sendAdmOsc, which returns at once until the next send is due, then chooses the box,
 * converts each point with admPosition and compares the result with what each destination was last
 * sent. That memory is kept per destination, so one added later starts empty and is sent
 * everything while the others get only changes.
 */
#include "showOutputs/admOscOutput.h"

#include <algorithm>
#include <cmath>

#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"
#include "showOutputs/pacing.h"

namespace {

float unitRange(double value, double low, double high) {
    // Written as a negated comparison so that a NaN bound is caught along with a flat or reversed
    // box; 0 is the middle of the range.
    if (!(high > low) || !std::isfinite(value)) return 0.0f;
    // In a box from 0 to 10, 7.5 gives 0.75 * 2 - 1 = 0.5, and 12 gives 1.4, held at 1.
    const double ratio = (value - low) / (high - low) * 2.0 - 1.0;
    return static_cast<float>(std::clamp(ratio, -1.0, 1.0));
}

void sendPosition(AdmOscDestination& destination, int object, const std::array<float, 3>& position) {
    ofxOscMessage message;
    message.setAddress(admObjectAddress(object));
    for (const float value : position) message.addFloatArg(value);
    // Ample room: with a ten-digit object number the address pads to 24 bytes, the type tags take
    // 8 and the floats 12, 44 in all.
    char buffer[128];
    const std::size_t length = encodeOscMessage(message, buffer, sizeof buffer);
    destination.socket.send(reinterpret_cast<const uint8_t*>(buffer), length);
}

}  // namespace

std::array<float, 3> admPosition(const std::array<double, 3>& point, const DataBox& box) {
    // The second and third axes swap places, and z changes sign: a point at the box's highest z
    // comes out as -1.
    return {unitRange(point[0], box.lowest[0], box.highest[0]), -unitRange(point[2], box.lowest[2], box.highest[2]),
            unitRange(point[1], box.lowest[1], box.highest[1])};
}

std::string admObjectAddress(int object) { return "/adm/obj/" + std::to_string(object) + "/xyz"; }

std::string addAdmOscDestination(AdmOscOutput& output, const HostAndPort& target) {
    for (const AdmOscDestination& destination : output.destinations) {
        // Checked before the limit, so naming a known target again succeeds even when the list is
        // full.
        if (destination.target == target) return {};
    }
    if (output.destinations.size() >= kAdmOscMostDestinations) {
        return "at most " + std::to_string(kAdmOscMostDestinations) + " destinations";
    }
    AdmOscDestination destination;
    destination.target = target;
    // The socket opens before the destination joins the list, so a failure leaves the list as it
    // was.
    const std::string why = destination.socket.open(target);
    if (!why.empty()) return why;
    output.destinations.push_back(std::move(destination));
    return {};
}

std::string admOscDestinationsText(const AdmOscOutput& output) {
    std::string text;
    for (const AdmOscDestination& destination : output.destinations) {
        if (!text.empty()) text += " ";
        text += destination.target.text();
    }
    return text;
}

void sendAdmOsc(AdmOscOutput& output, const std::vector<ShownTrack>& tracks, const VisualizerState& main,
                const PathSet& paths, int64_t nowMicros) {
    if (output.destinations.empty() || nowMicros < output.nextMicros) return;
    const int64_t period = static_cast<int64_t>(1e6 / output.settings.rate);
    // At 50 a second the period is 20000: due at 100000 and sent at 105000, the next is 120000;
    // sent at 130000, it is 150000.
    output.nextMicros = nextDue(output.nextMicros, period, nowMicros);
    std::optional<DataBox> box = output.settings.box;
    if (!box) box = output.dataBox.of(main, paths);
    output.lastObjects = tracks.size();
    if (!box) return;
    for (const ShownTrack& track : tracks) {
        const std::array<float, 3> position = admPosition(track.point, *box);
        const std::size_t index = static_cast<std::size_t>(track.order);
        for (AdmOscDestination& destination : output.destinations) {
            // The slot follows the track's order, not its place in tracks, so hiding one track
            // does not shift the others. New slots hold no position, which equals none, so the
            // first one goes out.
            if (destination.sent.size() <= index) destination.sent.resize(index + 1);
            if (destination.sent[index] == position) continue;
            destination.sent[index] = position;
            sendPosition(destination, track.order + 1, position);
        }
    }
}
