#include "record/number_text.h"

#include <charconv>
#include <cmath>

std::string FormatSignificant(double value, int significantDigits) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // to_chars with a precision formats as printf's "%.*g" does in the "C" locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significantDigits);
    return std::string(buffer, result.ptr);
}

namespace {

// A number with a fixed count of decimals, in the "C" locale.
std::string Fixed(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatValueWithError(double value, double error) {
    if (!std::isfinite(error) || error <= 0 || !std::isfinite(value)) {
        return FormatSignificant(value, 6) + " ± " + FormatSignificant(error, 6);
    }
    int exponent = static_cast<int>(std::floor(std::log10(error)));
    // The error's first three digits, from 100 to 999.
    const double leading = std::round(error / std::pow(10.0, exponent - 2));
    int digits = leading < 355 ? 2 : 1;
    if (leading >= 950) {
        ++exponent;
        digits = 2;
    }
    const int decimals = digits - 1 - exponent;
    if (decimals >= 0) {
        return Fixed(value, decimals) + " ± " + Fixed(error, decimals);
    }
    const double unit = std::pow(10.0, -decimals);
    return Fixed(std::round(value / unit) * unit, 0) + " ± " +
           Fixed(std::round(error / unit) * unit, 0);
}
