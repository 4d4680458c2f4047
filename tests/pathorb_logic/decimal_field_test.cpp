// The field conversion against the C library's atof itself, bit for bit, over boundary
// cases and many generated fields: plain decimals (the loader's own fast path) and
// anything else (left to atof).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "decimalField.h"

namespace {

uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Sign of zero and NaN payloads included.
void expectSameAsAtof(const AtofFieldConverter& convert, const std::string& field) {
    const double expected = std::atof(field.c_str());
    const double actual = convert(field.data(), field.data() + field.size());
    ASSERT_EQ(bitsOf(actual), bitsOf(expected)) << "field \"" << field << "\": " << actual << " vs " << expected;
}

TEST(AtofFieldConverter, BoundaryFields) {
    const char* const fields[] = {
        "",
        " ",
        "+",
        "-",
        ".",
        "-.",
        "e5",
        ".e1",
        "1e",
        "1e+",
        "1e-",
        "1.e5",
        "5.",
        "-0",
        "+0.0",
        "0e999",
        "0.1",
        "0.3",
        "-2.5",
        " \t\v\f\r7 ",
        "1,5",
        "2.5abc",
        "1e5x",
        "0x1p3",
        "0X1.8p1",
        "inf",
        "-Infinity",
        "nan",
        "nan(123)",
        "-nan",
        // the fast path's limits: 2^53, 19 significant digits, powers of ten up to 22
        "9007199254740991",
        "9007199254740992",
        "9007199254740993",
        "9007199254740991e22",
        "9007199254740991e-22",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000000001234",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "123456789012345678901234567890",
        "00000000000000000000000001.5",
        "1.00000000000000000000",
        // ends of the double range
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "1e400",
        "-1e-400",
        "1e99999",
        "1e-99999",
    };
    const AtofFieldConverter convert;
    for (const char* field : fields) expectSameAsAtof(convert, field);
    // The conversion stops at a NUL byte in the field, as it does in a C string.
    expectSameAsAtof(convert, std::string("12\0"
                                          "34",
                                          5));
}

std::string digits(std::mt19937_64& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
}

// Decimals of every shape around the fast path's limits, with blanks and signs.
std::string generatedDecimal(std::mt19937_64& random) {
    std::string field;
    if (random() % 4 == 0) field += " ";
    if (random() % 3 == 0) field += random() % 2 ? "-" : "+";
    field += digits(random, static_cast<int>(random() % 21));
    if (random() % 3 != 0) field += "." + digits(random, static_cast<int>(random() % 21));
    if (random() % 2 == 0) {
        field += random() % 2 ? "e" : "E";
        if (random() % 2 == 0) field += random() % 2 ? "-" : "+";
        field += digits(random, static_cast<int>(random() % 3) + (random() % 8 == 0 ? 0 : 1));
    }
    if (random() % 4 == 0) field += random() % 2 ? " " : "\t";
    return field;
}

// Anything from the characters numbers are made of and a few that end or start others.
std::string generatedJumble(std::mt19937_64& random) {
    static const char kAlphabet[] = "0123456789.eE+- \txXpPinfatyINF()";
    std::string field;
    const int length = static_cast<int>(random() % 14);
    for (int i = 0; i < length; ++i) field += kAlphabet[random() % (sizeof kAlphabet - 1)];
    return field;
}

TEST(AtofFieldConverter, GeneratedFields) {
    constexpr int kFieldsOfEachKind = 100000;
    std::mt19937_64 random(20240611);  // fixed: a failure can be replayed
    const AtofFieldConverter convert;
    for (int i = 0; i < kFieldsOfEachKind; ++i) {
        expectSameAsAtof(convert, generatedDecimal(random));
        expectSameAsAtof(convert, generatedJumble(random));
    }
}

// readShortDecimal either declines or gives atof's value and strtod's end, bit for bit;
// and it takes the short decimals real files hold. The field is followed by bytes that
// end a number, or by more digits that must not be taken for its own.
void expectShortDecimalAsStrtod(const std::string& field, const std::string& after) {
    const std::string text = field + after + std::string(kShortDecimalReadable, '7');
    double value = 0.0;
    const char* end = readShortDecimal(text.c_str(), value);
    if (!end) return;
    char* strtodEnd = nullptr;
    const double expected = std::strtod(text.c_str(), &strtodEnd);
    ASSERT_EQ(end, strtodEnd) << "field \"" << field << "\" followed by \"" << after << "\"";
    ASSERT_EQ(bitsOf(value), bitsOf(expected)) << "field \"" << field << "\": " << value << " vs " << expected;
}

TEST(ShortDecimal, TakesPlainDecimalsAsStrtodReadsThem) {
    struct Taken {
        const char* text;
        double value;
        std::ptrdiff_t length;
    };
    const Taken taken[] = {
        {"-899.527376,", -899.527376, 11},
        {"426.86\n", 426.86, 6},
        {"0.1,", 0.1, 3},
        {"-0,", -0.0, 2},
        {"5.,", 5.0, 2},
        {".5\n", 0.5, 2},
        {"9999999.9999999,", 9999999.9999999, 15},
        {"-0.0000001\n", -1e-7, 10},
    };
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.text);
        const std::string text = t.text + std::string(kShortDecimalReadable, '\n');
        double value = 1.0;
        const char* end = readShortDecimal(text.c_str(), value);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end - text.c_str(), t.length);
        EXPECT_EQ(bitsOf(value), bitsOf(t.value));
    }
    // Beyond its limits it declines: the full rules read these.
    for (const char* declined : {"12345678.5", "1.12345678", "+1.5", "1.5e3", "1E3", ".", "-", "-.", "nan", " 1", ""}) {
        SCOPED_TRACE(declined);
        const std::string text = declined + std::string(kShortDecimalReadable, ',');
        double value = 0.0;
        EXPECT_EQ(readShortDecimal(text.c_str(), value), nullptr);
    }
}

TEST(ShortDecimal, GeneratedDecimalsMatchStrtod) {
    std::mt19937_64 random(20261216);
    const char* const followers[] = {",", "\n", "\r\n", ";", " ", "e", "x", ".5", "\0"};
    for (int i = 0; i < 200000; ++i) {
        std::string field = random() % 2 ? "-" : "";
        field += digits(random, static_cast<int>(random() % 10));
        if (random() % 4 != 0) field += "." + digits(random, static_cast<int>(random() % 10));
        const char* after = followers[random() % (sizeof followers / sizeof followers[0])];
        expectShortDecimalAsStrtod(field, std::string(after, after[0] == '\0' ? 1 : std::strlen(after)));
        expectShortDecimalAsStrtod(generatedJumble(random), ",");
    }
}

}  // namespace
