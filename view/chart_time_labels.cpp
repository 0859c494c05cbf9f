/*
 * Splits a decade of seconds into a mantissa of 1, 10 or 100 and a prefix whose exponent is a
 * multiple of three.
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

}  // namespace

std::string DecadeTimeLabel(double log10Microseconds) {
    const double decade = std::round(log10Microseconds) - kMicrosecondsPerSecondExponent;
    // NaN fails this test too and so never reaches the conversion to int.
    if (!(decade >= kLowestDecade && decade <= kHighestDecade)) {
        return FormatG(std::pow(10.0, decade)) + " s";
    }
    const int exponent = static_cast<int>(decade);
    // floor keeps the mantissa index within 0 to 2 for negative decades: an input of 4 gives
    // decade -2, prefix exponent -3 and index 1, hence "10 ms".
    const int prefixExponent = 3 * static_cast<int>(std::floor(decade / 3));
    return std::string(kMantissas[exponent - prefixExponent]) + " " +
           g_szEngineeringPrefix[(prefixExponent + 24) / 3] + "s";
}
