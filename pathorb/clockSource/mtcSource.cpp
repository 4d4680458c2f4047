/*
 * Opens a JACK client with a MIDI input and, on JACK's thread, hands the events of a period to the
 * reader, each with a time of its own. Readings completed there go into the snapshot, where the
 * main thread picks up the newest. start() sets the sample rate before activate(), since read()
 * divides by it as soon as periods arrive.
 */
#include "clockSource/mtcSource.h"

#include <jack/midiport.h>

#include <algorithm>

#include "clockSource/steadyMicros.h"

namespace {

constexpr const char* kInputName = "mtc-in";
// A set of quarter frames spans two frames: 83 ms at 24 a second. Two sets missed (a
// period's rounding) keep the lock.
constexpr double kLeastLockedSeconds = 0.2;
constexpr double kMicrosPerSecond = 1e6;

}  // namespace

std::variant<std::unique_ptr<ClockSource>, std::string> MtcSource::start(const std::string& serverName,
                                                                         const std::string& port) {
    auto opened = JackClient::open(serverName);
    if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
    std::unique_ptr<MtcSource> source(new MtcSource(std::move(std::get<std::unique_ptr<JackClient>>(opened))));
    MtcSource* self = source.get();
    self->sampleRate = jack_get_sample_rate(self->jack->handle());
    self->lockSeconds = std::max(kLeastLockedSeconds, lockedSecondsOf(self->jack->handle()));
    jack_port_t* input = self->jack->registerInput(kInputName, JACK_DEFAULT_MIDI_TYPE);
    if (!input) return std::string("the JACK server refused the port \"") + kInputName + "\"";
    const std::string refused =
        self->jack->activate([self, input](jack_client_t*, jack_nframes_t frames) { self->read(input, frames); });
    if (!refused.empty()) return refused;
    if (!port.empty()) {
        const std::string unconnected = self->jack->connectFrom(port, input);
        // Returning here destroys source, whose destructor lets go of the client first, so the
        // callback stops before the reader goes.
        if (!unconnected.empty()) return unconnected;
    }
    return std::unique_ptr<ClockSource>(std::move(source));
}

void MtcSource::read(jack_port_t* input, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(input, frames);
    // Read once, so that all the period's events are placed against the same moment.
    const int64_t now = steadyMicros();
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t index = 0; index < count; ++index) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, index) != 0) continue;
        // The period's last sample is now: an event sounded as many samples before it.
        const double before = static_cast<double>(frames - event.time) / sampleRate;
        // An event at sample 64 of 256, at 48000 a second, came 192 samples or 4000 microseconds
        // before now.
        const int64_t at = now - static_cast<int64_t>(before * kMicrosPerSecond);
        // Of several readings in one period, the last one put is the one that stays.
        if (auto reading = reader.take(event.buffer, event.size, at)) snapshot.put(*reading);
    }
}
