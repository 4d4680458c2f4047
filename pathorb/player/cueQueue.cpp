#include "player/cueQueue.h"

namespace {

// Seconds from NTP's epoch (1900) to the Unix one (1970).
constexpr uint64_t kNtpToUnixSeconds = 2208988800u;
constexpr double kFractionsPerSecond = 4294967296.0;  // 2^32
// What keeping one cue costs beside its own bytes: the message and the map's node.
constexpr std::size_t kCueKeeping = 128;
// And one argument's, beside its string's or blob's bytes.
constexpr std::size_t kArgumentKeeping = 16;

}  // namespace

uint64_t timeTagOf(std::chrono::system_clock::time_point moment) {
    const auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
    const auto seconds = static_cast<uint64_t>(sinceUnix / 1000000000);
    const auto nanoseconds = static_cast<uint64_t>(sinceUnix % 1000000000);
    // Rounded up, so that a tag read from a clock never lies before the moment.
    const uint64_t fraction = ((nanoseconds << 32) + 999999999u) / 1000000000u;
    return ((seconds + kNtpToUnixSeconds) << 32) + fraction;
}

double timeTagSeconds(uint64_t tag) {
    return static_cast<double>(tag >> 32) + static_cast<double>(tag & 0xffffffffu) / kFractionsPerSecond;
}

std::size_t cueBytes(const ofxOscMessage& message) {
    std::size_t bytes =
        kCueKeeping + message.getAddress().size() + message.getRemoteIp().size() + message.getDecodeFault().size();
    for (int index = 0; index < message.getNumArgs(); ++index) {
        bytes += kArgumentKeeping;
        switch (message.getArgType(index)) {
            case OFXOSC_TYPE_STRING:
                bytes += message.getArgAsString(index).size();
                break;
            case OFXOSC_TYPE_BLOB:
                bytes += message.getArgAsBlob(index).size();
                break;
            default:
                break;
        }
    }
    return bytes;
}

std::string CueQueue::refusalOf(const std::vector<RoutedMessage>& bundle) const {
    if (cues.size() + bundle.size() > kMostCues) return "too many waiting cues (" + std::to_string(kMostCues) + ")";
    std::size_t size = 0;
    for (const RoutedMessage& message : bundle) size += cueBytes(message);
    if (bytes + size > kMostCueBytes) {
        return "waiting cues would hold more than " + std::to_string(kMostCueBytes) + " bytes";
    }
    return {};
}

std::string CueQueue::add(std::vector<RoutedMessage> bundle) {
    std::string refusal = refusalOf(bundle);
    if (!refusal.empty()) return refusal;
    for (RoutedMessage& message : bundle) {
        bytes += cueBytes(message);
        const uint64_t tag = message.getTimeTag();
        cues.emplace(tag, std::move(message));
    }
    return {};
}

std::size_t CueQueue::clear() {
    const std::size_t cleared = cues.size();
    cues.clear();
    bytes = 0;
    return cleared;
}
