/*
 * Picks the source class by kind and starts it on the JACK server the settings name; its result,
 * source or reason, is passed on unchanged.
 */
#include "clockSource/sourceStart.h"

#include "clockSource/jackClient.h"
#include "clockSource/jackTransportSource.h"
#include "clockSource/ltcSource.h"
#include "clockSource/mtcSource.h"

std::variant<std::unique_ptr<ClockSource>, std::string> startSource(ClockSourceKind kind,
                                                                    const ClockSettings& settings) {
    const std::string server = jackServerName(settings.jackServer);
    switch (kind) {
        case ClockSourceKind::jack:
            return JackTransportSource::start(server);
        case ClockSourceKind::ltc:
            return LtcSource::start(server, settings.port);
        case ClockSourceKind::mtc:
            return MtcSource::start(server, settings.port);
        // Not started from here: it leaves the switch for the message below, as would a value
        // outside the enum.
        case ClockSourceKind::transport:
            break;
    }
    return std::string("the clock source \"") + clockSourceName(kind) + "\" cannot be started";
}
