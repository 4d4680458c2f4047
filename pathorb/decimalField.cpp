#include "decimalField.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// Both rules read decimals with fast_float, which rounds correctly as strtod does (to
// the nearest double, ties to even, overflow to infinity), so a decimal it reads is
// atof's bit for bit. atof is left what fast_float does not read as atof does: hex, inf
// and nan (whose payload glibc keeps), and any field under a locale whose decimal point
// is not '.'.
//
// The short decimals of real files ("-12.5", "3e2") take Clinger's fast path first, at a
// quarter of fast_float's cost: when the digits form an integer m < 2^53 and the power of
// ten p has |p| <= 22, both m and 10^|p| are doubles exactly, so the one multiplication
// m * 10^p (or division m / 10^-p) is correctly rounded, which is what strtod gives.
static_assert(FLT_EVAL_METHOD == 0, "the fast path needs double arithmetic without excess precision");

namespace {

constexpr int kLargestExactPowerOfTen = 22;
constexpr double kExactPowersOfTen[kLargestExactPowerOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
// The largest integer below which every integer is a double.
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
// Digits that cannot overflow 64 bits; longer numbers go to fast_float.
constexpr int kMostFastDigits = 19;
// Exponent digits beyond which the fast path surely does not apply.
constexpr int kMostExponentDigits = 4;

bool isDigitByte(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The decimal number at cursor ([digits] [. digits] [e [sign] digits], at least one
// digit before the exponent) by Clinger's fast path: its magnitude and end, or nullptr
// when the path does not apply and fast_float must read it.
constexpr std::uint64_t kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads the run of digits at cursor into mantissa (mantissa * 10 + digit for each, in
// 64-bit arithmetic that may wrap: callers drop runs of more than 19 digits). Up to eight
// at a time while eight bytes are there to look at: the run's end found without a
// branch per digit, which real files' varying lengths would mispredict.
inline __attribute__((always_inline)) const char* readDigits(const char* cursor, const char* end,
                                                             std::uint64_t& mantissa) {
    using shortDecimal::kZeros;
    while (end - cursor >= 8) {
        std::uint64_t word;
        std::memcpy(&word, cursor, sizeof word);
        const std::uint64_t nonDigits = shortDecimal::nonDigitBytes(word);
        const int digits = nonDigits ? __builtin_ctzll(nonDigits) >> 3 : 8;
        if (digits == 0) return cursor;
        // The digits shifted up to the last bytes: zeros before them read as leading zeros.
        const std::uint64_t values = (word - kZeros) << (8 * (8 - digits));
        mantissa = mantissa * kPowersOfTen[digits] + shortDecimal::eightDigitsValue(values);
        cursor += digits;
        if (digits < 8) return cursor;
    }
    for (; cursor != end && isDigitByte(*cursor); ++cursor)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*cursor - '0');
    return cursor;
}

inline __attribute__((always_inline)) const char* clingerFastPath(const char* cursor, const char* end,
                                                                  double& magnitude) {
    std::uint64_t mantissa = 0;
    const char* const integerStart = cursor;
    cursor = readDigits(cursor, end, mantissa);
    const auto integerDigits = static_cast<int>(cursor - integerStart);
    int fractionDigits = 0;
    if (cursor != end && *cursor == '.') {
        const char* const fractionStart = ++cursor;
        cursor = readDigits(cursor, end, mantissa);
        fractionDigits = static_cast<int>(cursor - fractionStart);
    }
    const int digits = integerDigits + fractionDigits;
    if (digits == 0 || digits > kMostFastDigits) return nullptr;
    int exponent = 0;
    if (cursor != end && (*cursor | 0x20) == 'e') {
        const char* afterE = cursor + 1;
        const bool negativeExponent = afterE != end && *afterE == '-';
        if (afterE != end && (*afterE == '-' || *afterE == '+')) ++afterE;
        int exponentDigits = 0;
        for (; afterE != end && isDigitByte(*afterE); ++afterE) {
            if (++exponentDigits > kMostExponentDigits) return nullptr;
            exponent = exponent * 10 + (*afterE - '0');
        }
        // An e without digits is not part of the number.
        if (exponentDigits != 0) {
            cursor = afterE;
            if (negativeExponent) exponent = -exponent;
        }
    }
    const int powerOfTen = exponent - fractionDigits;
    if (mantissa >= kExactIntegerLimit) return nullptr;
    magnitude = static_cast<double>(mantissa);
    if (mantissa == 0) {
        magnitude = 0.0;
    } else if (powerOfTen >= 0 && powerOfTen <= kLargestExactPowerOfTen) {
        magnitude *= kExactPowersOfTen[powerOfTen];
    } else if (powerOfTen < 0 && -powerOfTen <= kLargestExactPowerOfTen) {
        magnitude /= kExactPowersOfTen[-powerOfTen];
    } else {
        return nullptr;
    }
    return cursor;
}

// The decimal number at cursor, its magnitude and end; nullptr when it has no digits.
inline __attribute__((always_inline)) const char* readDecimal(const char* cursor, const char* end, double& magnitude) {
    if (const char* numberEnd = clingerFastPath(cursor, end, magnitude)) return numberEnd;
    const fast_float::from_chars_result read = fast_float::from_chars(cursor, end, magnitude);
    return read.ec == std::errc() ? read.ptr : nullptr;
}

// The blanks atof skips (isspace in the C locale).
bool isAtofBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }

// Digits or a point first, and not the "0x" of a hex number.
bool startsDecimal(const char* cursor, const char* end) {
    if (cursor == end) return false;
    if (isDigit(*cursor)) return !(*cursor == '0' && end - cursor > 1 && (cursor[1] == 'x' || cursor[1] == 'X'));
    return *cursor == '.';
}

double atofOf(const char* begin, const char* end) { return std::atof(std::string(begin, end).c_str()); }

const char* fieldEndAfter(const char* begin, const char* lineEnd) {
    const void* comma = std::memchr(begin, ',', static_cast<std::size_t>(lineEnd - begin));
    return comma ? static_cast<const char*>(comma) : lineEnd;
}

}  // namespace

AtofFieldConverter::AtofFieldConverter() {
    const char* point = std::localeconv()->decimal_point;
    decimalPointIsDot = point[0] == '.' && point[1] == '\0';
}

double AtofFieldConverter::operator()(const char* begin, const char* end) const {
    double value = 0.0;
    readField(begin, end, value);
    return value;
}

const char* AtofFieldConverter::readField(const char* begin, const char* lineEnd, double& value) const {
    if (!decimalPointIsDot) {
        const char* fieldEnd = fieldEndAfter(begin, lineEnd);
        value = atofOf(begin, fieldEnd);
        return fieldEnd;
    }
    const char* cursor = begin;
    while (cursor != lineEnd && isAtofBlank(*cursor)) ++cursor;
    const bool negative = cursor != lineEnd && *cursor == '-';
    if (cursor != lineEnd && (*cursor == '-' || *cursor == '+')) ++cursor;
    if (!startsDecimal(cursor, lineEnd)) {
        // Hex, inf and nan are atof's; anything else holds no number: 0.0.
        const bool atofReads = cursor != lineEnd &&
                               (*cursor == '0' || *cursor == 'i' || *cursor == 'I' || *cursor == 'n' || *cursor == 'N');
        if (!atofReads) {
            value = 0.0;
            return cursor;
        }
        const char* fieldEnd = fieldEndAfter(begin, lineEnd);
        value = atofOf(begin, fieldEnd);
        return fieldEnd;
    }
    double magnitude = 0.0;
    const char* numberEnd = readDecimal(cursor, lineEnd, magnitude);
    if (!numberEnd) {  // "." or ".e1": no digits
        value = 0.0;
        return cursor;
    }
    value = negative ? -magnitude : magnitude;
    return numberEnd;
}

const char* readPlainDecimal(const char* cursor, const char* end, double& value) {
    const bool negative = cursor != end && *cursor == '-';
    if (cursor != end && (*cursor == '-' || *cursor == '+')) ++cursor;
    if (!startsDecimal(cursor, end)) return nullptr;
    double magnitude = 0.0;
    const char* numberEnd = readDecimal(cursor, end, magnitude);
    if (numberEnd) value = negative ? -magnitude : magnitude;
    return numberEnd;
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
    double number = 0.0;
    if (readPlainDecimal(begin, end, number) == end) {
        value = number;
        if (!(std::fabs(number) <= kLargestWholeNumber)) return WholeNumber::outOfRange;
        return WholeNumber::number;
    }
    if (begin != end && (*begin == '-' || *begin == '+')) ++begin;
    // fast_float reads inf and nan too: neither is a number of a path.
    const bool word = begin != end && (*begin == 'i' || *begin == 'I' || *begin == 'n' || *begin == 'N');
    if (word && fast_float::from_chars(begin, end, number).ptr == end) return WholeNumber::notFinite;
    return WholeNumber::notANumber;
}
