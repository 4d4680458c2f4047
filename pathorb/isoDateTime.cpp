/*
 * Parses a date-time from left to right with a Cursor over the trimmed text; a part that does not
 * fit ends the parse with nullopt. The fields are range-checked before the C library turns them
 * into seconds, by mktime when no zone follows and by timegm less the zone's offset otherwise. The
 * leap second and the fraction are added last.
 */
#include "isoDateTime.h"

#include <cctype>
#include <ctime>

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text(text) {}

    // Takes count digits and leaves any after them. On failure the digits already read stay
    // consumed, so the caller must give up rather than try another form.
    bool digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
            value = value * 10 + (text[at++] - '0');
        }
        return true;
    }
    bool take(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    char peek() const { return at < text.size() ? text[at] : '\0'; }
    bool ended() const { return at == text.size(); }

    // The digits after a decimal point, as a fraction of one.
    double fraction() {
        // For the digits 25 this adds 2 * 0.1, then 5 * 0.01, giving 0.25.
        double value = 0, scale = 0.1;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value += (text[at++] - '0') * scale;
            scale /= 10;
        }
        return value;
    }

private:
    std::string_view text;
    std::size_t at = 0;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The zone's offset east of UTC in seconds; false when it is malformed.
bool readZone(Cursor& cursor, long& offsetSeconds) {
    const char sign = cursor.peek();
    if (!cursor.take('+') && !cursor.take('-')) return false;
    int hours = 0, minutes = 0;
    if (!cursor.digits(2, hours) || hours > 23) return false;
    if (!cursor.ended()) {
        // The colon is optional, so +05:30 and +0530 both give 19800 seconds; a colon with no
        // minutes after it is refused by digits.
        cursor.take(':');
        if (!cursor.digits(2, minutes) || minutes > 59) return false;
    }
    offsetSeconds = (sign == '-' ? -1 : 1) * (hours * 3600L + minutes * 60L);
    return true;
}

}  // namespace

std::optional<double> readIsoDateTime(std::string_view text) {
    Cursor cursor(trimmed(text));
    int year, month, day, hour, minute, second;
    if (!cursor.digits(4, year) || !cursor.take('-') || !cursor.digits(2, month) || !cursor.take('-') ||
        !cursor.digits(2, day)) {
        return std::nullopt;
    }
    if (!cursor.take('T') && !cursor.take(' ')) return std::nullopt;
    if (!cursor.digits(2, hour) || !cursor.take(':') || !cursor.digits(2, minute) || !cursor.take(':') ||
        !cursor.digits(2, second)) {
        return std::nullopt;
    }
    // The month is tested before daysIn uses it as a table index; second 60 passes as a leap
    // second.
    if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    double fraction = 0;
    if (cursor.take('.') || cursor.take(',')) {
        // At least one digit must follow the mark; at the end of the text peek gives NUL, which is
        // refused too.
        if (!std::isdigit(static_cast<unsigned char>(cursor.peek()))) return std::nullopt;
        fraction = cursor.fraction();
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // 23:59:60 is converted as 23:59:59, and leap adds the missing second to the result.
    fields.tm_sec = second == 60 ? 59 : second;
    double leap = second == 60 ? 1 : 0;
    std::time_t seconds;
    if (cursor.ended()) {
        // With -1, mktime works out for itself whether daylight saving applies at that local time.
        fields.tm_isdst = -1;
        seconds = std::mktime(&fields);
    } else {
        long offset = 0;
        if (!cursor.take('Z') && !cursor.take('z') && !readZone(cursor, offset)) return std::nullopt;
        if (!cursor.ended()) return std::nullopt;
        // A zone east of UTC is ahead of it, so its offset comes off: 12:00:00+02:00 is 10:00:00
        // UTC.
        seconds = ::timegm(&fields) - offset;
    }
    return static_cast<double>(seconds) + leap + fraction;
}
