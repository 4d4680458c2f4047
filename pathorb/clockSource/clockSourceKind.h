#pragma once

#include <optional>
#include <string>

// Where the one clock comes from: the player's own transport (the default, which
// changes nothing), a JACK server's transport, LTC read from an audio input, or MTC read
// from a MIDI input (both through JACK).
enum class ClockSourceKind { transport, jack, ltc, mtc };

const char* clockSourceName(ClockSourceKind kind);
std::optional<ClockSourceKind> parseClockSource(const std::string& word);
// "transport|jack|ltc|mtc", for help and fail replies.
const char* clockSourceWords();
