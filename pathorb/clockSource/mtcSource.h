#pragma once

#include <memory>
#include <string>
#include <variant>

#include "clockSource/clockSource.h"
#include "clockSource/jackClient.h"
#include "clockSource/mtcReader.h"
#include "clockSource/readingSnapshot.h"

// MTC as the clock: read from pathorb's JACK MIDI input "mtc-in" (connected to the
// port named, if one is), each message at its own time within the period.
class MtcSource : public ClockSource {
public:
    // The source, or why it could not start (no server, no such port).
    static std::variant<std::unique_ptr<ClockSource>, std::string> start(const std::string& serverName,
                                                                         const std::string& port);
    // The client goes first: JACK's thread reads into the reader until it is closed.
    ~MtcSource() override { jack.reset(); }

    std::optional<SourceReading> latest() const override { return snapshot.take(); }
    bool gone() const override { return jack->gone(); }
    double lockedSeconds() const override { return lockSeconds; }

private:
    explicit MtcSource(std::unique_ptr<JackClient> jack) : jack(std::move(jack)) {}
    void read(jack_port_t* input, jack_nframes_t frames);

    ReadingSnapshot snapshot;
    std::unique_ptr<JackClient> jack;
    MtcReader reader;
    double sampleRate = 0.0;
    double lockSeconds = 0.0;
};
