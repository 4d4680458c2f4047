#pragma once

// The numbers of the point file's fields, by two rules.
//
// AtofFieldConverter: exactly as the C library's atof reads a NUL-terminated copy of a
// field: leading blanks skipped, the longest numeric prefix (decimal, exponent, hex, inf,
// nan) taken, 0.0 when there is none. The file command's rule. Make one per load: it
// looks at the locale's decimal point once, when made.
//
// readWholeNumber: a field that is one finite decimal number from its first character to
// its last, blanks around it allowed; anything else is refused with the reason. The rule
// of the files a user names.
//
// readShortDecimal: the short plain decimal most files hold ("-12.375"), read in a few
// instructions; both rules read such a number to the value it gives, so a reader may take
// it first and fall back to them for anything else.

#include <cstddef>
#include <cstdint>
#include <cstring>

class AtofFieldConverter {
public:
    AtofFieldConverter();
    double operator()(const char* begin, const char* end) const;
    // The same for the field that starts at begin and ends at the next comma or at
    // lineEnd; gives where its number ends: the search for the comma goes on from there.
    const char* readField(const char* begin, const char* lineEnd, double& value) const;

private:
    bool decimalPointIsDot;
};

// The largest magnitude a whole-number field may have: beyond it sums and squares of
// coordinates in the drawing come near the double's range, and no real path needs it.
constexpr double kLargestWholeNumber = 1e18;
// The longest field (blanks included) a whole-number field may be.
constexpr std::size_t kLongestWholeNumberField = 100;

enum class WholeNumber {
    number,
    notANumber,  // not a decimal number from start to end (or empty)
    notFinite,   // nan, inf
    outOfRange,  // magnitude above kLargestWholeNumber, or beyond the double's range
    tooLong,     // longer than kLongestWholeNumberField
};

// The decimal number at cursor ([sign] digits [. digits] [e [sign] digits], no hex, inf or
// nan), read as atof reads it: its end, or nullptr when no number starts there.
const char* readPlainDecimal(const char* cursor, const char* end, double& value);

// With decimalComma, a comma in the field stands for the decimal point ("3,5"). A number
// out of range is still given in value.
WholeNumber readWholeNumber(const char* begin, const char* end, bool decimalComma, double& value);

// Bytes readShortDecimal may look at from its cursor, whatever the number.
constexpr std::ptrdiff_t kShortDecimalReadable = 17;

// The number at cursor when it is [-] digits [. digits] with at most 7 digits on either
// side of the point and at least one in all, followed by neither an exponent nor the x of
// a hex number: its value,
// correctly rounded as atof gives it, and its end. nullptr otherwise (the full rules then
// read it). kShortDecimalReadable bytes from cursor must be readable.
inline const char* readShortDecimal(const char* cursor, double& value);

namespace shortDecimal {

constexpr std::uint64_t kZeros = 0x3030303030303030;
constexpr std::uint64_t kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// Both exact doubles, as is every integer of at most 14 digits: their quotient is the
// correctly rounded value of the decimal (Clinger).
constexpr double kExactPowersOfTen[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// A byte's high bit set where the byte is not an ASCII digit; carries and borrows only
// reach the bytes after the first such byte.
inline std::uint64_t nonDigitBytes(std::uint64_t word) {
    return ((word + 0x4646464646464646) | (word - kZeros)) & 0x8080808080808080;
}

// The value of eight digit values, one a byte, the first in the lowest byte.
inline std::uint64_t eightDigitsValue(std::uint64_t digits) {
    constexpr std::uint64_t kLowBytes = 0x000000FF000000FF;
    digits = digits * 10 + (digits >> 8);
    return ((digits & kLowBytes) * (100 + (std::uint64_t{1000000} << 32)) +
            ((digits >> 16) & kLowBytes) * (1 + (std::uint64_t{10000} << 32))) >>
           32;
}

// The run of fewer than eight digits at cursor: its length, or 8 when it may be longer.
// Its value goes to `run`.
inline int shortDigitRun(const char* cursor, std::uint64_t& run) {
    std::uint64_t word;
    std::memcpy(&word, cursor, sizeof word);
    const std::uint64_t nonDigits = nonDigitBytes(word);
    if (nonDigits == 0) return 8;
    const int digits = __builtin_ctzll(nonDigits) >> 3;
    // The digits shifted up to the last bytes: the zeros before them are leading zeros.
    run = digits == 0 ? 0 : eightDigitsValue((word - kZeros) << (8 * (8 - digits)));
    return digits;
}

}  // namespace shortDecimal

inline const char* readShortDecimal(const char* cursor, double& value) {
    const bool negative = *cursor == '-';
    cursor += negative;
    std::uint64_t mantissa = 0;
    const int integerDigits = shortDecimal::shortDigitRun(cursor, mantissa);
    if (integerDigits == 8) return nullptr;
    cursor += integerDigits;
    int fractionDigits = 0;
    if (*cursor == '.') {
        std::uint64_t fraction = 0;
        fractionDigits = shortDecimal::shortDigitRun(++cursor, fraction);
        if (fractionDigits == 8) return nullptr;
        mantissa = mantissa * shortDecimal::kPowersOfTen[fractionDigits] + fraction;
        cursor += fractionDigits;
    }
    // An exponent, or the x of a hex number's "0x", would go on with the number.
    const char next = static_cast<char>(*cursor | 0x20);
    if (integerDigits + fractionDigits == 0 || next == 'e' || next == 'x') return nullptr;
    const double magnitude = static_cast<double>(mantissa) / shortDecimal::kExactPowersOfTen[fractionDigits];
    // The sign set without a branch: real files' signs are as good as random.
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    bits |= static_cast<std::uint64_t>(negative) << 63;
    std::memcpy(&value, &bits, sizeof value);
    return cursor;
}
