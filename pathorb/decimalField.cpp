#include "decimalField.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// Both rules go through std::from_chars, which rounds correctly as strtod does, so a
// number it reads is atof's bit for bit. atof is left what from_chars reads otherwise or
// not at all: hex, inf, nan (whose payload glibc keeps), and results beyond the double's
// range (atof's infinity or denormal).

namespace {

// The blanks atof skips (isspace in the C locale).
bool isAtofBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }

bool startsDecimal(const char* cursor, const char* end) {
    if (cursor == end) return false;
    if (isDigit(*cursor)) return !(*cursor == '0' && end - cursor > 1 && (cursor[1] == 'x' || cursor[1] == 'X'));
    return *cursor == '.';
}

double atofOf(const char* begin, const char* end) { return std::atof(std::string(begin, end).c_str()); }

}  // namespace

AtofFieldConverter::AtofFieldConverter() {
    const char* point = std::localeconv()->decimal_point;
    decimalPointIsDot = point[0] == '.' && point[1] == '\0';
}

double AtofFieldConverter::operator()(const char* begin, const char* end) const {
    if (!decimalPointIsDot) return atofOf(begin, end);
    const char* cursor = begin;
    while (cursor != end && isAtofBlank(*cursor)) ++cursor;
    const bool negative = cursor != end && *cursor == '-';
    if (cursor != end && (*cursor == '-' || *cursor == '+')) ++cursor;
    if (!startsDecimal(cursor, end)) {
        // Hex, inf and nan are atof's; anything else holds no number: 0.0.
        const bool atofReads = cursor != end && (*cursor == '0' || *cursor == 'i' || *cursor == 'I' ||
                                                 *cursor == 'n' || *cursor == 'N');
        return atofReads ? atofOf(begin, end) : 0.0;
    }
    double magnitude = 0.0;
    const std::from_chars_result read = std::from_chars(cursor, end, magnitude, std::chars_format::general);
    if (read.ec == std::errc::invalid_argument) return 0.0;  // "." or ".e1": no digits
    if (read.ec != std::errc()) return atofOf(begin, end);
    return negative ? -magnitude : magnitude;
}

WholeNumber readWholeNumber(const char* begin, const char* end, bool decimalComma, double& value) {
    if (static_cast<std::size_t>(end - begin) > kLongestWholeNumberField) return WholeNumber::tooLong;
    while (begin != end && isFieldBlank(*begin)) ++begin;
    while (end != begin && isFieldBlank(end[-1])) --end;
    char withPoint[kLongestWholeNumberField];
    if (decimalComma && std::memchr(begin, ',', static_cast<std::size_t>(end - begin))) {
        const std::size_t length = static_cast<std::size_t>(end - begin);
        std::memcpy(withPoint, begin, length);
        std::replace(withPoint, withPoint + length, ',', '.');
        begin = withPoint;
        end = withPoint + length;
    }
    const bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '-' || *begin == '+')) ++begin;
    // from_chars takes a sign itself, and inf and nan: neither is a number of a path here.
    if (!startsDecimal(begin, end)) {
        const bool word = begin != end && (*begin == 'i' || *begin == 'I' || *begin == 'n' || *begin == 'N');
        if (word && std::from_chars(begin, end, value).ptr == end) return WholeNumber::notFinite;
        return WholeNumber::notANumber;
    }
    double magnitude = 0.0;
    const std::from_chars_result read = std::from_chars(begin, end, magnitude, std::chars_format::general);
    if (read.ptr != end || read.ec == std::errc::invalid_argument) return WholeNumber::notANumber;
    if (read.ec != std::errc() || std::fabs(magnitude) > kLargestWholeNumber) return WholeNumber::outOfRange;
    value = negative ? -magnitude : magnitude;
    return WholeNumber::number;
}
