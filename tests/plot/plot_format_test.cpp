// Numbers with SI prefixes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plot/plot.h"

namespace {

// Checks the text that FormatEngineering writes for a number: SI prefix or exponent form, digit
// count, ASCII micro sign and non-finite values. The tests go through this helper, whose zero
// defaults ask for the plain form. The string starts as "unchanged", so a call that wrote nothing
// would fail the comparison.
std::string Engineering(double value, int digits = 0, int forceExponent = 0, int asciiMicro = 0) {
    std::string text = "unchanged";
    FormatEngineering(text, value, digits, forceExponent, asciiMicro);
    return text;
}

TEST(FormatEngineeringTest, PlainForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1500, "1.5k"},
        {-0.002, "-2m"},
        {2.5e-6, "2.5\xC2\xB5"},
        {0.000123, "123\xC2\xB5"},
        {1e27, "1e27"},
        {3e-27, "3e-27"},
        {1e-25, "100e-27"},
        {1, "1"},
        {999, "999"},
        {1e24, "1Y"},
        {-4.2e-9, "-4.2n"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Engineering(test.value), test.text) << test.value;
    }
}

// The decimals are the digits left over by the mantissa's whole part: 12345 is 12.345k, so three
// digits leave one decimal and give 12.3k.
TEST(FormatEngineeringTest, SignificantDigits) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {12345, 3, "12.3k"},     {1234, 4, "1.234k"}, {0.5, 3, "500m"},
        {999.9, 3, "1000"},       // the mantissa stays below 1000 and has no decimals
        {0.5, 2, "500.000000m"},  // a precision below zero prints six decimals
        {-0.0025, 2, "-2.5m"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Engineering(test.value, test.digits), test.text)
            << test.value << " with " << test.digits;
    }
}

TEST(FormatEngineeringTest, ExponentAndAsciiMicro) {
    EXPECT_EQ(Engineering(1500, 0, 1), "1.5e3");
    EXPECT_EQ(Engineering(1500, 3, 1), "1.50e3");
    EXPECT_EQ(Engineering(2.5e-6, 0, 0, 1), "2.5u");
    EXPECT_EQ(Engineering(2.5e-6), "2.5\xC2\xB5");  // the next call is not affected
}

TEST(FormatEngineeringTest, NonFiniteValuesKeepTheirSign) {
    EXPECT_EQ(Engineering(-INFINITY), "-inf");
    EXPECT_EQ(Engineering(INFINITY), "inf");
    EXPECT_EQ(Engineering(NAN), "nan");
    // The literal is stored as the smallest subnormal double, so the text shows that value to six
    // significant digits.
    EXPECT_EQ(Engineering(4.9e-324), "4.94066e-324");
}

}  // namespace
