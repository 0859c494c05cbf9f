/*
 * Both functions subtract 6 to get from log10 of microseconds to log10 of seconds, then split that
 * into a multiple of three, which picks the SI prefix, and a mantissa. Values outside the
 * prefixes' range, NaN included, go to FormatG in plain seconds.
 */
#include "view/chart_time_labels.h"

#include <cmath>

#include "plot/plot.h"
#include "plot/plot_number.h"

namespace {

constexpr double kMicrosecondsPerSecondExponent = 6;
// Prefixes cover 10^-24 to 10^24 (index (exponent + 24) / 3); with a
// mantissa of 1, 10 or 100 they write the decades from -24 to 26.
constexpr double kLowestDecade = -24;
constexpr double kHighestDecade = 26;

const char* const kMantissas[] = {"1", "10", "100"};
constexpr int kLabelDigits = 3;

// value (> 0) rounded to kLabelDigits significant digits.
double RoundSignificant(double value) {
    // For 25.12 the scale is 10^(2 - 1) = 10, so 251.2 rounds to 251 and gives 25.1.
    const double scale = std::pow(10.0, kLabelDigits - 1 - std::floor(std::log10(value)));
    return std::round(value * scale) / scale;
}

}  // namespace

std::string DecadeTimeLabel(double log10Microseconds) {
    const double decade = std::round(log10Microseconds) - kMicrosecondsPerSecondExponent;
    if (!(decade >= kLowestDecade && decade <= kHighestDecade)) {
        return FormatG(std::pow(10.0, decade)) + " s";
    }
    const int exponent = static_cast<int>(decade);
    // floor keeps the mantissa index within 0 to 2 for negative decades: -7 gives prefix exponent
    // -9 and index 2, "100 n".
    const int prefixExponent = 3 * static_cast<int>(std::floor(decade / 3));
    return std::string(kMantissas[exponent - prefixExponent]) + " " +
           g_szEngineeringPrefix[(prefixExponent + 24) / 3] + "s";
}

std::string LogTimeLabel(double log10Microseconds) {
    const double exponent = log10Microseconds - kMicrosecondsPerSecondExponent;
    if (!(exponent >= kLowestDecade && exponent < kHighestDecade + 1)) {
        return FormatG(std::pow(10.0, exponent)) + " s";
    }
    int prefixExponent = 3 * static_cast<int>(std::floor(exponent / 3));
    double mantissa = RoundSignificant(std::pow(10.0, exponent - prefixExponent));
    // Rounding can carry into the next prefix: 999.8 µs becomes 1000 and is written as 1 ms. At
    // the highest prefix there is no next one, so 1000 stays.
    if (mantissa >= 1000 && prefixExponent + 3 <= kHighestDecade) {
        mantissa /= 1000;
        prefixExponent += 3;
    }
    return FormatG(mantissa) + " " + g_szEngineeringPrefix[(prefixExponent + 24) / 3] + "s";
}
