#pragma once
// A run that ends by itself once a figure of its data is known well enough:
// τk or β of the run's live fit, by its relative standard error, or the
// running average at the point nearest a time, by its standard error of the
// mean relative to the running average there. It takes at least
// kMinPreciseAverages averages, so that the spread of the averages gives
// weights, and at most the form's number. Here: the target as the user
// writes it ("tau1:2%", "readout=1000us:0.5%"), its checks and its words;
// analysis/precise_figure.h measures the figure.

#include <optional>
#include <string>

enum class PreciseFigure { Tau, Beta, Readout };

struct PrecisionTarget {
    PreciseFigure figure = PreciseFigure::Tau;
    int tau = 1;               // which τ (from 1), for Tau
    int components = 1;        // of the live fit, for Tau; Beta is the stretched model's, with one
    double timeUs = 0;         // for Readout
    double relativeSe = 0.02;  // the standard error over the value's size that is enough

    bool operator==(const PrecisionTarget&) const = default;
};

// A run stops when precise only from this many averages on.
inline constexpr int kMinPreciseAverages = 3;

// A figure and its standard error.
struct FigureValue {
    double value = 0;
    double standardError = 0;

    // The standard error over the value's size; infinite for a value of 0.
    double Relative() const;
};

// Empty when the target can be measured, else why not ("tau2 needs a fit of
// at least 2 components.").
std::string CheckPrecisionTarget(const PrecisionTarget& target);

// Reads a target as wqdtool's --until takes it: "tau1:2%" (τ1 of the live
// fit with components exponentials, to 2 %), "beta:1%" (β of a stretched
// exponential) or "readout=1000us:0.5%" (the point nearest 1000 µs; "ms"
// and "s" are taken too, a time without a unit is in µs). Nothing, and
// error set, for any other text or a target CheckPrecisionTarget refuses.
std::optional<PrecisionTarget> ParsePrecisionTarget(const std::string& text, int components,
                                                    std::string& error);

// "tau1", "beta", "readout": the figure's key in files and plans.
std::string FigureKey(const PrecisionTarget& target);
// The target of a figure's key ("tau2", "beta", "readout"; a readout's time
// apart); nothing for another key.
std::optional<PrecisionTarget> TargetOfFigureKey(const std::string& key);
// "τ1", "β", "average at 1000 µs": the figure in words.
std::string FigureName(const PrecisionTarget& target);
// "512 ± 9 µs (1.8 %)"; "no value" when there is none.
std::string FigureValueText(const PrecisionTarget& target,
                            const std::optional<FigureValue>& figure);
// "τ1 = 512 ± 9 µs (1.8 %)"; "τ1: no value" when there is none.
std::string FigureText(const PrecisionTarget& target, const std::optional<FigureValue>& figure);
// "τ1 = 512 ± 9 µs (1.8 %, target 2 %)"; "τ1: no value (target 2 %)".
std::string FigureProgressText(const PrecisionTarget& target,
                               const std::optional<FigureValue>& figure);
// "2 %": the target as a percentage.
std::string TargetPercentText(double relativeSe);
// Whether figure is known well enough: its relative standard error, a
// finite number, at most the target's.
bool ReachesTarget(const FigureValue& figure, const PrecisionTarget& target);
