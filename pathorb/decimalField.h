#pragma once

// Converts the fields of the point file to doubles exactly as the C library's atof
// reads a NUL-terminated copy of each: leading blanks skipped, the longest numeric
// prefix (decimal, exponent, hex, inf, nan) taken, 0.0 when there is none.
//
// Make one per load: it looks at the locale's decimal point once, when made.
class AtofFieldConverter {
public:
    AtofFieldConverter();
    double operator()(const char* begin, const char* end) const;

private:
    bool decimalPointIsDot;
};
