/*
 * Translates between source kinds and their words. Parsing compares against clockSourceName, so
 * the two directions agree; clockSourceWords is a separate literal to keep in step.
 */
#include "clockSource/clockSourceKind.h"

const char* clockSourceName(ClockSourceKind kind) {
    switch (kind) {
        case ClockSourceKind::transport:
            return "transport";
        case ClockSourceKind::jack:
            return "jack";
        case ClockSourceKind::ltc:
            return "ltc";
        case ClockSourceKind::mtc:
            return "mtc";
    }
    return "transport";
}

std::optional<ClockSourceKind> parseClockSource(const std::string& word) {
    for (ClockSourceKind kind :
         {ClockSourceKind::transport, ClockSourceKind::jack, ClockSourceKind::ltc, ClockSourceKind::mtc}) {
        // The match is exact, case included; an empty word gives nothing.
        if (word == clockSourceName(kind)) return kind;
    }
    return std::nullopt;
}

const char* clockSourceWords() { return "transport|jack|ltc|mtc"; }
