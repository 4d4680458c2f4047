#include "decimalField.h"

#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Plain decimal fields ("-12.5", " 3e2 ") are converted here without the C library, by
// Clinger's fast path: when the decimal digits form an integer m < 2^53 and the power of
// ten p has |p| <= 22, both m and 10^|p| are doubles exactly, so the one multiplication
// or division m * 10^p (resp. m / 10^-p) is correctly rounded, which is also what strtod
// gives. Every other field (more digits, larger exponents, hex, inf, nan, trailing text,
// no digits) goes to atof itself.
static_assert(FLT_EVAL_METHOD == 0, "the fast path needs double arithmetic without excess precision");

namespace {

constexpr int kLargestExactPowerOfTen = 22;
constexpr double kExactPowersOfTen[kLargestExactPowerOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
// The largest integer below which every integer is a double.
constexpr uint64_t kExactIntegerLimit = uint64_t{1} << 53;
// Significant digits that cannot overflow 64 bits.
constexpr int kMostSignificantDigits = 19;
// Exponent digits beyond which the fast path surely does not apply.
constexpr int kMostExponentDigits = 4;

// The blanks atof skips (isspace in the C locale).
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits into mantissa, counting significant digits; false when too many.
bool readDigits(const char*& cursor, const char* end, uint64_t& mantissa, int& significantDigits, int& digitsRead) {
    digitsRead = 0;
    for (; cursor != end && isDigit(*cursor); ++cursor, ++digitsRead) {
        if (mantissa == 0 && *cursor == '0') continue;  // leading zeros carry no significance
        if (++significantDigits > kMostSignificantDigits) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(*cursor - '0');
    }
    return true;
}

// The value of a plain decimal field ([blanks] [sign] digits [. digits] [e [sign] digits]
// [blanks]) when the fast path gives it exactly; false for anything else.
bool plainDecimalValue(const char* cursor, const char* end, double& value) {
    while (cursor != end && isBlank(*cursor)) ++cursor;
    const bool negative = cursor != end && *cursor == '-';
    if (cursor != end && (*cursor == '-' || *cursor == '+')) ++cursor;

    uint64_t mantissa = 0;
    int significantDigits = 0;
    int integerDigits = 0;
    int fractionDigits = 0;
    if (!readDigits(cursor, end, mantissa, significantDigits, integerDigits)) return false;
    if (cursor != end && *cursor == '.') {
        ++cursor;
        if (!readDigits(cursor, end, mantissa, significantDigits, fractionDigits)) return false;
    }
    if (integerDigits + fractionDigits == 0) return false;

    int exponent = 0;
    if (cursor != end && (*cursor == 'e' || *cursor == 'E')) {
        ++cursor;
        const bool negativeExponent = cursor != end && *cursor == '-';
        if (cursor != end && (*cursor == '-' || *cursor == '+')) ++cursor;
        int exponentDigits = 0;
        for (; cursor != end && isDigit(*cursor); ++cursor) {
            if (++exponentDigits > kMostExponentDigits) return false;
            exponent = exponent * 10 + (*cursor - '0');
        }
        // An e without digits is not part of the number: leave such fields to atof.
        if (exponentDigits == 0) return false;
        if (negativeExponent) exponent = -exponent;
    }
    while (cursor != end && isBlank(*cursor)) ++cursor;
    if (cursor != end) return false;

    const int powerOfTen = exponent - fractionDigits;
    if (mantissa >= kExactIntegerLimit) return false;
    double magnitude = static_cast<double>(mantissa);
    if (mantissa == 0) {
        magnitude = 0.0;
    } else if (powerOfTen >= 0 && powerOfTen <= kLargestExactPowerOfTen) {
        magnitude *= kExactPowersOfTen[powerOfTen];
    } else if (powerOfTen < 0 && -powerOfTen <= kLargestExactPowerOfTen) {
        magnitude /= kExactPowersOfTen[-powerOfTen];
    } else {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

// The fast path knows the decimal point of the C locale only; under any other, atof
// decides every field.
AtofFieldConverter::AtofFieldConverter() {
    const char* point = std::localeconv()->decimal_point;
    decimalPointIsDot = point[0] == '.' && point[1] == '\0';
}

double AtofFieldConverter::operator()(const char* begin, const char* end) const {
    double value = 0.0;
    if (decimalPointIsDot && plainDecimalValue(begin, end, value)) return value;
    return std::atof(std::string(begin, end).c_str());
}
