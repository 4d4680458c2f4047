// The point loader's field converter against the C library's atof, on arbitrary bytes:
// the converter's own fast path must give exactly what atof gives for a NUL-terminated
// copy of the field, bit for bit; a field the named files' rule reads whole must be
// atof's number too; and a short decimal read must be strtod's number, ending where
// strtod ends. A target of its own because it runs millions of fields a minute, where
// the whole loader runs only thousands of files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimalField.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const AtofFieldConverter toDouble;
    const char* begin = reinterpret_cast<const char*>(data);
    const double converted = toDouble(begin, begin + size);
    const double expected = std::atof(std::string(begin, size).c_str());
    if (std::memcmp(&converted, &expected, sizeof converted) != 0) {
        std::fprintf(stderr, "decimal_field_fuzzer: field converts to %a, atof gives %a\n", converted, expected);
        std::abort();
    }
    // A field the named files' rule takes whole is atof's number, finite and in range.
    double whole = 0.0;
    if (readWholeNumber(begin, begin + size, false, whole) == WholeNumber::number &&
        (std::memcmp(&whole, &expected, sizeof whole) != 0 || !(std::fabs(whole) <= kLargestWholeNumber))) {
        std::fprintf(stderr, "decimal_field_fuzzer: whole number %a, atof gives %a\n", whole, expected);
        std::abort();
    }
    // The short decimal reader declines, or reads strtod's number to strtod's end.
    std::string padded(begin, size);
    padded.append(kShortDecimalReadable, '\0');
    double shortValue = 0.0;
    if (const char* shortEnd = readShortDecimal(padded.c_str(), shortValue)) {
        char* strtodEnd = nullptr;
        const double strtodValue = std::strtod(padded.c_str(), &strtodEnd);
        if (shortEnd != strtodEnd || std::memcmp(&shortValue, &strtodValue, sizeof shortValue) != 0) {
            std::fprintf(stderr, "decimal_field_fuzzer: short decimal %a, strtod gives %a\n", shortValue, strtodValue);
            std::abort();
        }
    }
    return 0;
}
