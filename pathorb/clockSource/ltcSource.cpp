/*
 * Opens a JACK client, registers an audio input and runs each period's samples through the reader
 * on JACK's thread. A frame decoded there goes into the snapshot, from which latest() takes it on
 * the main thread. Reader and port both exist before activate(), because the callback uses them
 * from then on.
 */
#include "clockSource/ltcSource.h"

#include <algorithm>

#include "clockSource/steadyMicros.h"

namespace {

constexpr const char* kInputName = "ltc-in";
// A frame of 24 a second is 42 ms: a few missed frames (a period's rounding, a click)
// keep the lock.
constexpr double kLeastLockedSeconds = 0.2;

}  // namespace

// The reader needs the open client's sample rate, so jack has to stay declared before reader:
// members are initialised in declaration order.
LtcSource::LtcSource(std::unique_ptr<JackClient> client)
    : jack(std::move(client)), reader(static_cast<double>(jack_get_sample_rate(jack->handle()))) {}

std::variant<std::unique_ptr<ClockSource>, std::string> LtcSource::start(const std::string& serverName,
                                                                         const std::string& port) {
    auto opened = JackClient::open(serverName);
    if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
    std::unique_ptr<LtcSource> source(new LtcSource(std::move(std::get<std::unique_ptr<JackClient>>(opened))));
    LtcSource* self = source.get();
    self->lockSeconds = std::max(kLeastLockedSeconds, lockedSecondsOf(self->jack->handle()));
    jack_port_t* input = self->jack->registerInput(kInputName, JACK_DEFAULT_AUDIO_TYPE);
    if (!input) return std::string("the JACK server refused the port \"") + kInputName + "\"";
    // The raw pointer stays good when the unique_ptr is moved out below, since the object itself
    // does not move.
    const std::string refused = self->jack->activate([self, input](jack_client_t*, jack_nframes_t frames) {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(input, frames));
        if (auto reading = self->reader.write(samples, frames, steadyMicros())) self->snapshot.put(*reading);
    });
    if (!refused.empty()) return refused;
    if (!port.empty()) {
        const std::string unconnected = self->jack->connectFrom(port, input);
        if (!unconnected.empty()) return unconnected;
    }
    return std::unique_ptr<ClockSource>(std::move(source));
}
