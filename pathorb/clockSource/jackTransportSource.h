#pragma once

#include <memory>
#include <string>
#include <variant>

#include "clockSource/clockSource.h"
#include "clockSource/jackClient.h"
#include "clockSource/readingSnapshot.h"

// JACK's transport as the clock: its frame over the server's sample rate, in seconds;
// rolling plays (speed 1), stopped holds (speed 0). A relocate is a new frame, which the
// next reading carries, rolling or stopped. Read once a process cycle.
class JackTransportSource : public ClockSource {
public:
    // The source, or why it could not start.
    static std::variant<std::unique_ptr<ClockSource>, std::string> start(const std::string& serverName);

    std::optional<SourceReading> latest() const override { return snapshot.take(); }
    bool gone() const override { return jack->gone(); }
    double lockedSeconds() const override { return lockSeconds; }
    // JACK's transport is the server's: pathorb may start and stop it as any client may.
    bool roll(bool rolling) override;

private:
    explicit JackTransportSource(std::unique_ptr<JackClient> jack) : jack(std::move(jack)) {}
    void read(jack_client_t* client);

    ReadingSnapshot snapshot;
    double lockSeconds = 0.1;
    std::unique_ptr<JackClient> jack;
};

// JACK's transport position and state as a reading (plain, for tests).
SourceReading transportReading(jack_nframes_t frame, jack_nframes_t sampleRate, bool rolling, int64_t atMicros);
