/*
 * Turns constraints typed as text into numbers held by parameter name, and checks them against a
 * model. AddFixedText and AddBoundsText look only at the form of the text and store the result;
 * CheckConstraints later judges names and values, once the model and component count are known.
 * All three return an empty string for success and a message for the user otherwise, and a text
 * that is refused leaves the constraints unchanged.
 */
#include "analysis/fit_constraints.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "record/number_text.h"

namespace {

constexpr int kDigits = 6;

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "150us" fails, as does empty text. from_chars also
    // accepts "inf" and "nan", which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Splits "NAME=REST"; false without a name or an equals sign.
bool SplitAssignment(std::string_view text, std::string& name, std::string_view& rest) {
    // Splits at the first equals sign: "tau1=150" gives "tau1" and "150". A second one stays in
    // rest and makes the number unreadable. rest is a view into the caller's text and must not
    // outlive it.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        return false;
    }
    name = std::string(text.substr(0, equals));
    rest = text.substr(equals + 1);
    return true;
}

bool IsRate(const std::string& name) {
    return name.starts_with("tau") || name == kBetaName;
}

std::string CheckPositive(const std::string& name, double value) {
    // c and the amplitudes may have any sign. The negated comparison also refuses NaN, which can
    // arrive when constraints are filled in without the text parsers.
    if (IsRate(name) && !(value > 0)) {
        return name + " must be above zero, not " + FormatSignificant(value, kDigits) + ".";
    }
    return {};
}

}  // namespace

// Any name but c and beta counts, even one the model does not have, as names are not checked here.
bool FitConstraints::NamesAComponent() const {
    const auto component = [](const auto& entry) {
        return entry.first != kOffsetName && entry.first != kBetaName;
    };
    return std::any_of(fixed.begin(), fixed.end(), component) ||
           std::any_of(bounds.begin(), bounds.end(), component);
}

std::string AddFixedText(std::string_view text, FitConstraints& constraints) {
    std::string name;
    std::string_view rest;
    std::optional<double> value;
    // SplitAssignment must run first, since it sets the rest that ParseNumber reads.
    if (!SplitAssignment(text, name, rest) || !(value = ParseNumber(rest))) {
        return "A fixed parameter is written NAME=VALUE, such as c=0 or tau1=150: '" +
               std::string(text) + "'";
    }
    // A repeated name replaces the earlier value: "c=0" followed by "c=1" holds c at 1.
    constraints.fixed[name] = *value;
    return {};
}

std::string AddBoundsText(std::string_view text, FitConstraints& constraints) {
    std::string name;
    std::string_view rest;
    const auto usage = [&] {
        return "Bounds are written NAME=LOWER:UPPER, such as tau2=100:10000: '" +
               std::string(text) + "'";
    };
    if (!SplitAssignment(text, name, rest)) {
        return usage();
    }
    // Splits at the first colon, so in "1:2:3" the upper part is "2:3", which is no number and
    // brings up the usage message.
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        return usage();
    }
    const std::optional<double> lower = ParseNumber(rest.substr(0, colon));
    const std::optional<double> upper = ParseNumber(rest.substr(colon + 1));
    if (!lower || !upper) {
        return usage();
    }
    constraints.bounds[name] = {*lower, *upper};
    return {};
}

// Stops at the first problem, fixed values before bounds and each map in name order, so the same
// constraints give the same message whatever order they were added in.
std::string CheckConstraints(FitModel model, int components, const FitConstraints& constraints) {
    const std::vector<std::string> names = FitParameterNames(model, components);
    const auto known = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto unknown = [&](const std::string& name) {
        return "A fit of " + std::to_string(components) + " component" +
               (components > 1 ? "s" : "") + " (" + FitModelName(model) + ") has no parameter " +
               name + ".";
    };
    for (const auto& [name, value] : constraints.fixed) {
        if (!known(name)) {
            return unknown(name);
        }
        if (std::string error = CheckPositive(name, value); !error.empty()) {
            return error;
        }
    }
    for (const auto& [name, bounds] : constraints.bounds) {
        if (!known(name)) {
            return unknown(name);
        }
        // The name is already known to be the model's, so the prefix test in IsRate cannot let a
        // stray "tau..." name through.
        if (!IsRate(name)) {
            return "Only tau and beta take bounds, not " + name + "; fix " + name +
                   " or leave it free.";
        }
        if (constraints.fixed.count(name) != 0) {
            return name + " is both fixed and bounded; choose one.";
        }
        if (std::string error = CheckPositive(name, bounds.lower); !error.empty()) {
            return error;
        }
        // The lower bound is above zero by now, so an upper bound beyond it is too and needs no
        // check of its own. Equal bounds such as 100:100 are refused.
        if (!(bounds.upper > bounds.lower)) {
            return "The bounds of " + name +
                   " must increase: " + FormatSignificant(bounds.lower, kDigits) + " to " +
                   FormatSignificant(bounds.upper, kDigits) + ".";
        }
    }
    return {};
}
