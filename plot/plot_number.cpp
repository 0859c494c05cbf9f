/*
 * Both formatters go through ToChars, which has std::to_chars write into an oversized buffer and
 * then cuts it to the length used.
 */
#include "plot/plot_number.h"

#include <charconv>

namespace {

std::string ToChars(double value, std::chars_format format, int precision) {
    // "%.*f" of the largest double needs 310 characters before the decimals.
    std::string text(static_cast<size_t>(320 + precision), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    // std::to_chars writes no terminating zero; result.ptr alone marks the end.
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return text;
}

}  // namespace

std::string FormatG(double value) {
    return ToChars(value, std::chars_format::general, 6);
}

std::string FormatFixed(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals < 0 ? 6 : decimals);
}
