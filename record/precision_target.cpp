/*
 * Turns a precision target between the text a user writes and a PrecisionTarget, checks it, words
 * it for display and decides whether a measured figure meets it. ParsePrecisionTarget splits the
 * text at its colon, reads the two halves separately and passes the joined result through
 * CheckPrecisionTarget, so a parsed target has been checked. The wording functions build on one
 * another, from name and value to the progress line. Percentages become fractions on the way in
 * and are multiplied by 100 again for display. Nothing here keeps state between calls.
 */
#include "record/precision_target.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "record/number_text.h"

namespace {

// Also bounds the digit TargetOfFigureKey accepts, which is a single character, so this must stay
// below 10.
constexpr int kMaxTargetComponents = 3;
constexpr const char* kTargetForm =
    "tau1:2% (tau1 to tau3), beta:1% or readout=1000us:0.5%, the target a percentage above 0 "
    "and below 100";

// The number must fill the whole text: "2x", " 2" and "" all give nothing. from_chars ignores the
// locale, so the decimal sign is a point everywhere. It also reads "inf" and "nan", which the
// finite check then refuses.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "1000us", "1 ms", "2s", "1000": a time in µs.
std::optional<double> ParseTimeUs(std::string_view text) {
    struct Unit {
        const char* name;
        double us;
    };
    // "s" must come last, because "1000us" ends with it too: taken first, it would leave "1000u",
    // which is no number.
    static constexpr Unit kUnits[] = {{"us", 1}, {"µs", 1}, {"ms", 1e3}, {"s", 1e6}};
    double factor = 1;
    for (const Unit& unit : kUnits) {
        const std::string_view name(unit.name);
        if (text.size() > name.size() && text.ends_with(name)) {
            text.remove_suffix(name.size());
            factor = unit.us;
            break;
        }
    }
    // Lets "1 ms" through: the unit goes, then the blank, and 1 * 1e3 gives 1000 µs.
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const std::optional<double> number = ParseNumber(text);
    return number ? std::optional<double>(*number * factor) : std::nullopt;
}

// "2%": a percentage, as a fraction.
std::optional<double> ParsePercent(std::string_view text) {
    if (!text.ends_with('%')) {
        return std::nullopt;
    }
    // The sign must follow the number directly: "2%" gives 0.02, while "2 %" leaves a blank that
    // ParseNumber refuses.
    text.remove_suffix(1);
    const std::optional<double> number = ParseNumber(text);
    return number ? std::optional<double>(*number / 100) : std::nullopt;
}

std::string PercentOf(double relative) {
    const double percent = relative * 100;
    // Two significant digits, without an exponent up to a large one.
    return FormatSignificant(percent, percent >= 100 ? 6 : 2);
}

}  // namespace

double FigureValue::Relative() const {
    // The case of 0 is split off because 0 / 0 would be NaN; infinity compares as worse than any
    // target.
    return value == 0 ? std::numeric_limits<double>::infinity() : standardError / std::abs(value);
}

std::string CheckPrecisionTarget(const PrecisionTarget& target) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(target.relativeSe > 0 && target.relativeSe < 1)) {
        return "The target must be a percentage above 0 and below 100.";
    }
    switch (target.figure) {
        case PreciseFigure::Tau:
            if (target.components < 1 || target.components > kMaxTargetComponents) {
                return "The live fit takes 1, 2 or 3 components.";
            }
            // The k-th τ exists only in a fit with k components or more: tau 3 with components 2
            // is refused, tau 2 with 3 is accepted.
            if (target.tau < 1 || target.tau > target.components) {
                return "tau" + std::to_string(target.tau) + " needs a fit of at least " +
                       std::to_string(target.tau) + " components.";
            }
            break;
        case PreciseFigure::Beta:
            if (target.components != 1) {
                return "beta is the stretched exponential's, which has one component.";
            }
            break;
        case PreciseFigure::Readout:
            if (!(std::isfinite(target.timeUs) && target.timeUs > 0)) {
                return "The time of the readout must be above 0.";
            }
            break;
    }
    return "";
}

std::optional<PrecisionTarget> ParsePrecisionTarget(const std::string& text, int components,
                                                    std::string& error) {
    // Without a colon both halves stay empty and the text is refused below, with the same message
    // as a bad figure or percentage.
    const std::size_t colon = text.rfind(':');
    std::optional<PrecisionTarget> target;
    std::optional<double> relative;
    if (colon != std::string::npos) {
        const std::string_view figure = std::string_view(text).substr(0, colon);
        relative = ParsePercent(std::string_view(text).substr(colon + 1));
        if (figure.starts_with("readout=")) {
            const std::optional<double> time = ParseTimeUs(figure.substr(8));
            if (time) {
                // The 0 is a placeholder for relativeSe, filled in below once both halves are
                // known to be good.
                target = PrecisionTarget{PreciseFigure::Readout, 1, 1, *time, 0};
            }
        } else {
            target = TargetOfFigureKey(std::string(figure));
            // The bare key "readout" is valid for TargetOfFigureKey but carries no time, so
            // "readout:1%" is refused here.
            if (target && target->figure == PreciseFigure::Readout) {
                target.reset();
            }
        }
    }
    if (!target || !relative) {
        error = "\"" + text + "\" is not a target: write " + kTargetForm + ".";
        return std::nullopt;
    }
    target->relativeSe = *relative;
    // A readout does not depend on the fit and keeps its 1 component, so equal readout targets
    // compare equal whatever fit the caller uses.
    if (target->figure != PreciseFigure::Readout) {
        target->components = components;
    }
    // Comes last, as it needs both the fraction and the component count. On success it also clears
    // what error held before.
    error = CheckPrecisionTarget(*target);
    return error.empty() ? target : std::nullopt;
}

std::string FigureKey(const PrecisionTarget& target) {
    switch (target.figure) {
        case PreciseFigure::Tau:
            return "tau" + std::to_string(target.tau);
        case PreciseFigure::Beta:
            return "beta";
        case PreciseFigure::Readout:
            break;
    }
    return "readout";
}

// Fills in just what the key says: relativeSe keeps its default and a readout's time stays 0, both
// for the caller to set.
std::optional<PrecisionTarget> TargetOfFigureKey(const std::string& key) {
    PrecisionTarget target;
    if (key == "beta") {
        target.figure = PreciseFigure::Beta;
    } else if (key == "readout") {
        target.figure = PreciseFigure::Readout;
    } else if (key.size() == 4 && key.starts_with("tau") && key[3] >= '1' &&
               key[3] < '1' + kMaxTargetComponents) {
        target.tau = key[3] - '0';
        // The smallest fit that has this τ, so that "tau2" alone already gives a consistent
        // target, with 2 components.
        target.components = target.tau;
    } else {
        return std::nullopt;
    }
    return target;
}

std::string FigureName(const PrecisionTarget& target) {
    switch (target.figure) {
        case PreciseFigure::Tau:
            return "τ" + std::to_string(target.tau);
        case PreciseFigure::Beta:
            return "β";
        case PreciseFigure::Readout:
            break;
    }
    return "average at " + FormatSignificant(target.timeUs, 6) + " µs";
}

std::string FigureValueText(const PrecisionTarget& target,
                            const std::optional<FigureValue>& figure) {
    if (!figure) {
        return "no value";
    }
    const std::string unit = target.figure == PreciseFigure::Tau ? " µs" : "";
    return FormatValueWithError(figure->value, figure->standardError) + unit + " (" +
           PercentOf(figure->Relative()) + " %)";
}

std::string FigureText(const PrecisionTarget& target, const std::optional<FigureValue>& figure) {
    return FigureName(target) + (figure ? " = " : ": ") + FigureValueText(target, figure);
}

std::string FigureProgressText(const PrecisionTarget& target,
                               const std::optional<FigureValue>& figure) {
    const std::string text = FigureText(target, figure);
    const std::string goal = "target " + TargetPercentText(target.relativeSe);
    // Relies on the text of an existing figure ending in ")": that character is cut off, the goal
    // added and the bracket closed again. "no value" has no bracket, so it gets one of its own.
    return figure ? text.substr(0, text.size() - 1) + ", " + goal + ")" : text + " (" + goal + ")";
}

std::string TargetPercentText(double relativeSe) {
    // Six digits keep a target such as 0.125 % as it was written, where the two of PercentOf would
    // round it.
    return FormatSignificant(relativeSe * 100, 6) + " %";
}

bool ReachesTarget(const FigureValue& figure, const PrecisionTarget& target) {
    const double relative = figure.Relative();
    // The bound itself counts as reached. 9 over 512 is about 0.0176, which meets a target of 0.02
    // but not one of 0.01.
    return std::isfinite(relative) && relative <= target.relativeSe;
}
