/*
 * Reads one date-time from left to right. A single cursor passes through small readers that step
 * over what they match, and the first mismatch ends the whole read with nothing. Calendar and
 * clock ranges are checked before any arithmetic uses them. The result then comes by one of two
 * ways: with an offset, from day arithmetic alone; without one, from the machine's zone rules
 * through mktime. The fraction is added last in both.
 */
#include "isoTime.h"

#include <cstdint>
#include <ctime>

namespace {

constexpr int kMostFractionDigits = 9;
constexpr std::int64_t kSecondsPerDay = 86400;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly `digits` digits at cursor into value.
bool readDigits(const char*& cursor, const char* end, int digits, int& value) {
    // On failure the cursor and value stay part-way, so a caller has to give up rather than try
    // another reading.
    value = 0;
    for (int digit = 0; digit < digits; ++digit) {
        if (cursor == end || !isDigit(*cursor)) return false;
        value = value * 10 + (*cursor++ - '0');
    }
    return true;
}

// The cursor moves only on a match, so callers can try alternatives one after another with ||.
bool take(const char*& cursor, const char* end, char wanted) {
    if (cursor == end || *cursor != wanted) return false;
    ++cursor;
    return true;
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar (after Howard
// Hinnant's days_from_civil).
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts a leap day at the year's end. 2024-03-01 gives era
    // 5, year 24 of it and day 0: 730485 + 8766 - 719468 = 19783.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and year 399 of it.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<std::int64_t>(year - era * 400);
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The month indexes kDays, so it must already be known to be 1 to 12.
int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The zone's offset east of UTC in seconds: "Z", +hh[:mm] or +hhmm; nothing when there
// is none at cursor (local time); false when one is there but malformed.
bool readOffset(const char*& cursor, const char* end, std::optional<int>& offset) {
    if (take(cursor, end, 'Z') || take(cursor, end, 'z')) {
        offset = 0;
        return true;
    }
    // Any other character also counts as no offset here; the caller refuses it because the cursor
    // is then short of the end.
    if (cursor == end || (*cursor != '+' && *cursor != '-')) return true;
    const int sign = *cursor++ == '-' ? -1 : 1;
    int hours = 0;
    int minutes = 0;
    if (!readDigits(cursor, end, 2, hours) || hours > 23) return false;
    const bool colon = take(cursor, end, ':');
    // A colon obliges two minute digits to follow; without one, a digit does. "+05" stops at the
    // hours, and "+0530" gives 19800.
    if (colon || (cursor != end && isDigit(*cursor))) {
        if (!readDigits(cursor, end, 2, minutes) || minutes > 59) return false;
    }
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

// The local time's seconds since the epoch, by the machine's zone rules.
std::optional<double> localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out itself whether summer time applies at that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<double>(seconds);
}

}  // namespace

std::optional<double> readIsoTime(const char* begin, const char* end) {
    while (begin != end && isBlank(*begin)) ++begin;
    while (end != begin && isBlank(end[-1])) --end;
    const char* cursor = begin;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(cursor, end, 4, year) || !take(cursor, end, '-') || !readDigits(cursor, end, 2, month) ||
        !take(cursor, end, '-') || !readDigits(cursor, end, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    if (!(take(cursor, end, 'T') || take(cursor, end, 't') || take(cursor, end, ' '))) return std::nullopt;
    if (!readDigits(cursor, end, 2, hour) || !take(cursor, end, ':') || !readDigits(cursor, end, 2, minute))
        return std::nullopt;
    double fraction = 0.0;
    if (take(cursor, end, ':')) {
        if (!readDigits(cursor, end, 2, second)) return std::nullopt;
        if (cursor != end && (*cursor == '.' || *cursor == ',')) {
            ++cursor;
            double scale = 0.1;
            int digits = 0;
            // ".25" adds 2 * 0.1 and 5 * 0.01. Digits past the ninth add nothing but are still
            // stepped over, so that the cursor reaches the offset.
            for (; cursor != end && isDigit(*cursor); ++cursor, ++digits, scale /= 10) {
                if (digits < kMostFractionDigits) fraction += (*cursor - '0') * scale;
            }
            if (digits == 0) return std::nullopt;
        }
    }
    // 60 seconds: a leap second, the same instant as the next minute's start.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::optional<int> offset;
    if (!readOffset(cursor, end, offset) || cursor != end) return std::nullopt;
    if (!offset) {
        const std::optional<double> local = localSeconds(year, month, day, hour, minute, second);
        if (!local) return std::nullopt;
        return *local + fraction;
    }
    // A zone east of UTC is ahead of it, so its offset is subtracted: 1970-01-01T01:00+01:00 gives
    // 3600 - 3600 = 0.
    const std::int64_t seconds =
        daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second - *offset;
    return static_cast<double>(seconds) + fraction;
}
