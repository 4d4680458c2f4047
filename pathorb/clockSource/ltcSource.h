#pragma once

#include <memory>
#include <string>
#include <variant>

#include "clockSource/clockSource.h"
#include "clockSource/jackClient.h"
#include "clockSource/ltcReader.h"
#include "clockSource/readingSnapshot.h"

// LTC as the clock: read from pathorb's JACK audio input "ltc-in" (connected to the
// port named, if one is), decoded on JACK's thread each period.
class LtcSource : public ClockSource {
public:
    // The source, or why it could not start (no server, no such port).
    static std::variant<std::unique_ptr<ClockSource>, std::string> start(const std::string& serverName,
                                                                         const std::string& port);

    // The client goes first: JACK's thread reads into the reader until it is closed.
    ~LtcSource() override { jack.reset(); }

    std::optional<SourceReading> latest() const override { return snapshot.take(); }
    bool gone() const override { return jack->gone(); }
    double lockedSeconds() const override { return lockSeconds; }

private:
    explicit LtcSource(std::unique_ptr<JackClient> jack);

    ReadingSnapshot snapshot;
    std::unique_ptr<JackClient> jack;
    LtcReader reader;
    double lockSeconds = 0.0;
};
