// Number formatting with SI prefixes.

#include <cmath>

#include "plot/plot.h"
#include "plot/plot_number.h"

const char* const g_szEngineeringPrefix[17] = {"y", "z", "a", "f", "p", "n", "\xC2\xB5", "m", "",
                                               "k", "M", "G", "T", "P", "E", "Z",        "Y"};

namespace {

// Slot of exponent -6: (-6 + 24) / 3 = 6.
constexpr int kMicroIndex = 6;

// value × 10^power; in two steps where 10^power alone would leave the doubles.
double ScaleByPowerOfTen(double value, int power) {
    // For 5e-310 the power is 312 and 10^312 overflows, so 10^156 is applied twice.
    if (power > 300 || power < -300) {
        return value * std::pow(10.0, power / 2) * std::pow(10.0, power - power / 2);
    }
    return value * std::pow(10.0, power);
}

}  // namespace

void FormatEngineering(std::string& out, double value, int digits, int forceExponent,
                       int asciiMicro) {
    const bool plain = digits == 0;
    std::string sign;
    if (value < 0) {
        sign = "-";
        value = -value;
    }
    // Has to come before the logarithm: casting an infinite or not-a-number result to int is
    // undefined.
    if (!std::isfinite(value)) {
        out = sign + FormatG(value);
        return;
    }
    int e = 0;
    if (value != 0) {
        e = static_cast<int>(std::log10(value));  // toward zero; |log10| < 400 for finite values
        // Picks a multiple of three at or below the exponent. Values from 1 up to 10 get -3 as
        // well: 5 is scaled to 5000, and the check for 1000 turns it back into 5 with e = 0.
        e = e > 0 ? (e / 3) * 3 : -3 * ((3 - e) / 3);
    }
    value = ScaleByPowerOfTen(value, -e);
    if (value >= 1000) {
        value /= 1000;
        e += 3;
    } else if (value >= 100) {
        // digits counts significant digits: with 3, 123.4 gets no decimals, 12.34 one and 1.234
        // two.
        digits -= 2;
    } else if (value >= 10) {
        digits -= 1;
    }
    const bool exponent = forceExponent != 0 || e < -24 || e > 24;
    const std::string mantissa = plain ? FormatG(value) : FormatFixed(value, digits - 1);
    if (exponent) {
        out = sign + mantissa + "e" + std::to_string(e);
    } else if ((e + 24) / 3 == kMicroIndex && asciiMicro != 0) {
        out = sign + mantissa + "u";
    } else {
        // e is a multiple of three within -24..24 here, so the index stays within 0..16.
        out = sign + mantissa + g_szEngineeringPrefix[(e + 24) / 3];
    }
}
