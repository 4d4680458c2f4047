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

#include <cstddef>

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

// With decimalComma, a comma in the field stands for the decimal point ("3,5").
WholeNumber readWholeNumber(const char* begin, const char* end, bool decimalComma, double& value);
