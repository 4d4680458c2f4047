#pragma once

// ISO 8601 date-times as logs and exports write them, read into seconds since the Unix
// epoch: YYYY-MM-DD, then "T" or a space, hh:mm, optionally :ss and a fraction (a point
// or a comma and up to nine digits), then "Z", or an offset +hh:mm, +hhmm or +hh (or
// "-"), or nothing: the local time of the machine at that date-time (its zone's rules
// for summer time included). Blanks may stand around it. Anything else is not one.

#include <optional>

std::optional<double> readIsoTime(const char* begin, const char* end);
