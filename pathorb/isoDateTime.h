#pragma once

// Date-times as ISO 8601 writes them and GPS tracks and logs carry them:
//   YYYY-MM-DDTHH:MM:SS[.fraction][zone]
// with "T" or one space between date and time, the zone "Z" or +HH:MM, +HHMM or +HH (or
// with "-"). Without a zone the time is this machine's local time (the TZ environment
// variable's rule), as a file written where it is read means it. The fraction may have any
// number of digits; a leap second (:60) reads as the first second of the next minute.

#include <optional>
#include <string_view>

// Seconds since 1970-01-01T00:00:00Z, or nullopt when text is not such a date-time (blanks
// around it allowed) or names a day or hour that does not exist.
std::optional<double> readIsoDateTime(std::string_view text);
