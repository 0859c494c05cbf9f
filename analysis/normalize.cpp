/*
 * Scales a curve by one of its own values: ParseNormalization turns a word into the mode, Divisor
 * picks the value and NormalizeCurve divides a copy by it.
 */
#include "analysis/normalize.h"

#include <cmath>

namespace {

// The value the curve is divided by; nothing when it is left as it is.
std::optional<double> Divisor(std::span<const double> y, Normalization n) {
    std::optional<double> divisor;
    for (double value : y) {
        if (!std::isfinite(value)) {
            continue;
        }
        if (n == Normalization::First) {
            divisor = value;
            break;
        }
        // The sign is kept: 1, −4, 2 gives −4, and the curve becomes −0.25, 1, −0.5. Of equal
        // magnitudes the earlier one stays.
        if (!divisor || std::fabs(value) > std::fabs(*divisor)) {
            divisor = value;
        }
    }
    // An empty optional is not equal to 0.0, so a curve without finite values passes on to the
    // return below, still empty.
    if (divisor == 0.0) {
        return std::nullopt;
    }
    return divisor;
}

}  // namespace

std::optional<Normalization> ParseNormalization(std::string_view word) {
    if (word == "none") {
        return Normalization::None;
    }
    if (word == "first") {
        return Normalization::First;
    }
    if (word == "max") {
        return Normalization::Max;
    }
    return std::nullopt;
}

std::vector<double> NormalizeCurve(std::span<const double> y, Normalization n) {
    std::vector<double> normalized(y.begin(), y.end());
    const std::optional<double> divisor = n == Normalization::None ? std::nullopt : Divisor(y, n);
    if (divisor) {
        for (double& value : normalized) {
            value /= *divisor;
        }
    }
    return normalized;
}
