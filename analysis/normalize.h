#pragma once
// Normalisation of a curve for comparing curves of different size:
//
// - None: the values as they are;
// - First: every value divided by the first finite value;
// - Max: every value divided by the finite value of largest magnitude, with
//   its sign (a curve whose largest excursion is negative turns over, so that
//   its largest excursion becomes +1 like that of a positive curve).
//
// Values that are not finite numbers are skipped when the divisor is chosen
// and stay not-a-number or infinite. A curve without a usable divisor (no
// finite value, or a divisor of zero) is returned as it is: a zero curve
// stays visible at zero instead of vanishing into not-a-number.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

enum class Normalization { None, First, Max };

// "none", "first" or "max"; nothing for any other word.
std::optional<Normalization> ParseNormalization(std::string_view word);

std::vector<double> NormalizeCurve(std::span<const double> y, Normalization n);
