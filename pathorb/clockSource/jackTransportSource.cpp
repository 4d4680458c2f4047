#include "clockSource/jackTransportSource.h"

#include <jack/transport.h>

#include <algorithm>

#include "clockSource/steadyMicros.h"

namespace {

// The transport is read every period whatever it does; a server late by a few periods
// (a busy machine) still holds the lock. Its free-wheel only bridges such gaps.
constexpr double kLeastLockedSeconds = 0.25;

}  // namespace

SourceReading transportReading(jack_nframes_t frame, jack_nframes_t sampleRate, bool rolling, int64_t atMicros) {
    SourceReading reading;
    reading.seconds = sampleRate > 0 ? static_cast<double>(frame) / sampleRate : 0.0;
    reading.speed = rolling ? 1.0 : 0.0;
    reading.atMicros = atMicros;
    return reading;
}

std::variant<std::unique_ptr<ClockSource>, std::string> JackTransportSource::start(const std::string& serverName) {
    auto opened = JackClient::open(serverName);
    if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
    std::unique_ptr<JackTransportSource> source(
        new JackTransportSource(std::move(std::get<std::unique_ptr<JackClient>>(opened))));
    JackTransportSource* self = source.get();
    self->lockSeconds = std::max(kLeastLockedSeconds, lockedSecondsOf(self->jack->handle()));
    // The position is there before the first cycle, so that the first frame has it.
    self->read(self->jack->handle());
    const std::string refused =
        self->jack->activate([self](jack_client_t* client, jack_nframes_t) { self->read(client); });
    if (!refused.empty()) return refused;
    return std::unique_ptr<ClockSource>(std::move(source));
}

bool JackTransportSource::roll(bool rolling) {
    if (jack->gone()) return false;
    if (rolling) {
        jack_transport_start(jack->handle());
    } else {
        jack_transport_stop(jack->handle());
    }
    return true;
}

void JackTransportSource::read(jack_client_t* client) {
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(client, &position);
    snapshot.put(transportReading(position.frame, position.frame_rate, state == JackTransportRolling, steadyMicros()));
}
