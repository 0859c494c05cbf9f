#include "analysis/exp_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/fit_grid.h"
#include "analysis/fit_optimum.h"
#include "analysis/fit_refine.h"
#include "record/number_text.h"

namespace {

using namespace fitengine;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr int kDigits = 6;
// Starts of the optimiser when more than one τ or β is free.
constexpr int kMultiStarts = 4;
// A variable this close to an end of its range (as a share of the range's
// logarithmic width) has run to the end.
constexpr double kBoundShare = 1e-4;

// What to try when the data do not determine a fit: fewer components only
// when there are more than one.
std::string TryOther(const Problem& problem) {
    return problem.components > 1 ? "try fewer components or another window."
                                  : "try another window.";
}

std::string NotConverged(const Problem& problem) {
    return "The fit did not converge: the optimiser stopped before the parameters settled; " +
           TryOther(problem);
}
const char* const kNotFinite =
    "The fit's results are not finite numbers: the values are too large to fit.";

int StartCount(const Problem& problem) {
    std::vector<std::string> names;
    for (const Slot& slot : problem.slots) {
        if (std::find(names.begin(), names.end(), slot.name) == names.end()) {
            names.push_back(slot.name);
        }
    }
    return names.size() > 1 ? kMultiStarts : 1;
}

// Numbers the components of every curve by increasing τ (of the first curve;
// the τ are shared when there are several).
void SortComponents(Problem& problem, const VectorXd& x) {
    const Rates rates = RatesOf(problem, problem.curves.front(), x);
    std::vector<std::size_t> order(static_cast<std::size_t>(problem.components));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return rates.tau[static_cast<Eigen::Index>(a)] < rates.tau[static_cast<Eigen::Index>(b)];
    });
    for (ScaledCurve& curve : problem.curves) {
        std::vector<Source> taus;
        std::vector<Source> amplitudes;
        for (std::size_t i : order) {
            taus.push_back(curve.taus[i]);
            amplitudes.push_back(curve.amplitudes[i]);
        }
        curve.taus = taus;
        curve.amplitudes = amplitudes;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (const Source& s = problem.curves.front().taus[i]; !s.IsFixed()) {
            problem.slots[static_cast<std::size_t>(s.index)].name = TauName(static_cast<int>(i));
        }
    }
}

// "NAME: " before a reason about curve d of several; nothing for one curve.
std::string CurvePrefix(const Problem& problem, int d) {
    return problem.curves.size() > 1 && d >= 0
               ? problem.curves[static_cast<std::size_t>(d)].name + ": "
               : std::string();
}

// The covariance of the chosen parameters in their units, named as given.
FitCovariance CovarianceOf(const Optimum& optimum, const std::vector<std::size_t>& chosen,
                           const std::vector<std::string>& names) {
    FitCovariance covariance;
    covariance.names = names;
    for (std::size_t r : chosen) {
        for (std::size_t c : chosen) {
            covariance.values.push_back(optimum.Covariance(r, c));
        }
    }
    return covariance;
}

// All free parameters of the fit in their units, entry by entry.
class OptimumCovariance : public FitCovarianceEntries {
public:
    explicit OptimumCovariance(const Optimum& optimum)
        : m_covariance(optimum.covariance), m_parameters(optimum.parameters) {}

    double At(std::size_t row, std::size_t column) const override {
        const Parameter& r = m_parameters[row];
        const Parameter& c = m_parameters[column];
        return m_covariance->At(r.position, c.position) * r.unit * c.unit;
    }

private:
    std::shared_ptr<const BlockCovariance> m_covariance;
    std::vector<Parameter> m_parameters;
};

// The fit of curve d in the user's units.
ExpFit CurveFit(const Problem& problem, const Optimum& optimum, std::size_t d,
                const FitCurveData& data) {
    const ScaledCurve& curve = problem.curves[d];
    const CurveSolution& solution = optimum.solutions[d];
    const double unit = problem.AmplitudeUnit();
    const std::vector<std::size_t>& linear = optimum.linearParameters[d];
    // A value and, when it is free, the standard error of its parameter.
    const auto valueOf = [&](const Source& source, double scaled, double scale,
                             const std::vector<std::size_t>& parameters) {
        FitValue value{source.IsFixed() ? source.given : scaled * scale, 0.0, source.IsFixed()};
        if (!value.fixed) {
            value.standardError =
                optimum.StandardError(parameters[static_cast<std::size_t>(source.index)]);
        }
        return value;
    };
    ExpFit fit;
    fit.model = problem.model;
    fit.offset = valueOf(curve.offset, solution.offset, unit, linear);
    if (!fit.offset.fixed) {
        fit.offset.value += problem.valueScale * curve.centre;
    }
    for (int i = 0; i < problem.components; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        fit.components.push_back(
            {valueOf(curve.amplitudes[ui], solution.amplitudes[i], unit, linear),
             valueOf(curve.taus[ui], solution.rates.tau[i], problem.timeScale,
                     optimum.slotParameters)});
    }
    if (problem.model == FitModel::Stretched) {
        fit.beta = valueOf(curve.beta, solution.rates.beta, 1.0, optimum.slotParameters);
    }
    const auto [first, last] = std::minmax_element(data.t.begin(), data.t.end());
    fit.points = static_cast<int>(data.t.size());
    fit.fromTime = *first;
    fit.toTime = *last;
    fit.amplitudeTime = *first;
    const VectorXd plain = solution.residual.cwiseQuotient(curve.w);
    const double rss = plain.squaredNorm();
    const double tss = (curve.y.array() - curve.y.mean()).square().sum();
    fit.residualRms = std::sqrt(rss / fit.points) * unit;
    fit.rSquared = 1.0 - rss / tss;
    fit.weighted = problem.weighted;

    // The curve's own parameters and the slots it uses, named as one fit's.
    std::vector<std::size_t> chosen = linear;
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        const int slot = static_cast<int>(j);
        if (curve.beta.index == slot ||
            std::any_of(curve.taus.begin(), curve.taus.end(),
                        [&](const Source& s) { return s.index == slot; })) {
            chosen.push_back(optimum.slotParameters[j]);
        }
    }
    std::vector<std::string> names;
    for (std::size_t p : chosen) {
        names.push_back(optimum.parameters[p].name);
    }
    fit.covariance = CovarianceOf(optimum, chosen, names);
    return fit;
}

// Whether two τ are equal within their standard errors: closer than the sum
// of their standard errors. A standard error larger than its τ reaches past
// zero and says only that the τ is not determined: with one such, the two
// are equal only when each lies within the other's standard error of it (two
// components merged into one), and otherwise the undetermined τ is refused
// by its own name.
bool Overlap(const FitValue& a, const FitValue& b) {
    const double distance = std::abs(a.value - b.value);
    if (a.standardError < a.value && b.standardError < b.value) {
        return distance <= a.standardError + b.standardError;
    }
    return distance <= std::min(a.standardError, b.standardError);
}

// The reason to refuse the optimum: a τ or β at an end of its range, two τ
// of a curve equal within their standard errors, or a τ whose standard error
// is as large as itself. Empty when none.
std::string Refusal(const Problem& problem, const VectorXd& x, const std::vector<ExpFit>& fits) {
    const std::vector<int> owners = SlotOwners(problem);
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        const Slot& slot = problem.slots[j];
        const double logValue = slot.LogValue(x[static_cast<Eigen::Index>(j)]);
        const double margin = kBoundShare * (slot.upper - slot.lower);
        const bool atLower = logValue - slot.lower < margin;
        const bool atUpper = slot.upper - logValue < margin;
        if (!atLower && !atUpper) {
            continue;
        }
        const double value = std::exp(logValue) * (slot.isBeta ? 1.0 : problem.timeScale);
        const std::string what = CurvePrefix(problem, owners[j]) + slot.name;
        const std::string valueText =
            FormatSignificant(value, kDigits) + (slot.isBeta ? "" : " us");
        if ((atLower && slot.lowerIsUsers) || (atUpper && slot.upperIsUsers)) {
            return what + " ran to its bound of " + valueText + ": widen the bounds or fix it.";
        }
        return what + " ran to the " + (atLower ? "lower" : "upper") +
               " end of the range the data can tell (" + valueText +
               "): the data do not determine it; " + TryOther(problem);
    }
    for (std::size_t d = 0; d < fits.size(); ++d) {
        const ScaledCurve& curve = problem.curves[d];
        for (std::size_t i = 0; i < curve.taus.size(); ++i) {
            for (std::size_t k = i + 1; k < curve.taus.size(); ++k) {
                if (curve.taus[i].IsFixed() || curve.taus[k].IsFixed()) {
                    continue;
                }
                const FitValue& a = fits[d].components[i].tau;
                const FitValue& b = fits[d].components[k].tau;
                if (!Overlap(a, b)) {
                    continue;
                }
                const bool shared = owners[static_cast<std::size_t>(curve.taus[i].index)] < 0 &&
                                    owners[static_cast<std::size_t>(curve.taus[k].index)] < 0;
                return CurvePrefix(problem, shared ? -1 : static_cast<int>(d)) +
                       TauName(static_cast<int>(i)) + " and " + TauName(static_cast<int>(k)) +
                       " are equal within their standard errors (" +
                       FormatSignificant(a.value, kDigits) + " and " +
                       FormatSignificant(b.value, kDigits) +
                       " us): the data do not tell them apart; try fewer components.";
            }
        }
    }
    // A τ whose standard error is as large as the τ itself has not been
    // measured.
    for (std::size_t d = 0; d < fits.size(); ++d) {
        const ScaledCurve& curve = problem.curves[d];
        for (std::size_t i = 0; i < curve.taus.size(); ++i) {
            const FitValue& tau = fits[d].components[i].tau;
            if (curve.taus[i].IsFixed() || tau.standardError < tau.value) {
                continue;
            }
            const bool shared = owners[static_cast<std::size_t>(curve.taus[i].index)] < 0;
            return CurvePrefix(problem, shared ? -1 : static_cast<int>(d)) +
                   TauName(static_cast<int>(i)) + " is not determined by the data (" +
                   FormatSignificant(tau.value, kDigits) + " us, standard error " +
                   FormatSignificant(tau.standardError, kDigits) + " us); " + TryOther(problem);
        }
    }
    return {};
}

// Values so large that the fit's sums overflow leave results that are not
// numbers: no fit is reported then.
bool ResultsAreFinite(const ExpFit& fit) {
    bool finite = std::isfinite(fit.offset.value) && std::isfinite(fit.beta.value) &&
                  std::isfinite(fit.residualRms);
    for (const ExpComponent& c : fit.components) {
        finite = finite && std::isfinite(c.amplitude.value) && std::isfinite(c.tau.value);
    }
    return finite;
}

}  // namespace

int ExpFit::ParameterCount() const {
    int count = !offset.fixed + !(model != FitModel::Stretched || beta.fixed);
    for (const ExpComponent& c : components) {
        count += !c.amplitude.fixed + !c.tau.fixed;
    }
    return count;
}

double ExpFit::Evaluate(double t) const {
    double value = offset.value;
    for (const ExpComponent& c : components) {
        value += c.amplitude.value * ComponentDecay(t, amplitudeTime, c.tau.value, beta.value);
    }
    return value;
}

GlobalFitOutcome FitCurvesTogether(std::span<const FitCurveData> curves, const FitSpec& spec) {
    GlobalFitOutcome outcome;
    ProblemOrError built = BuildProblem(curves, spec);
    if (!built.problem) {
        outcome.error = built.error;
        return outcome;
    }
    Problem& problem = *built.problem;
    std::vector<Attempt> attempts;
    for (const VectorXd& start : GridStarts(problem, StartCount(problem))) {
        attempts.push_back(Refine(problem, start));
    }
    const Attempt* best = ChooseAttempt(attempts);
    if (!best) {
        outcome.error = NotConverged(problem);
        return outcome;
    }
    if (problem.sortComponents) {
        SortComponents(problem, best->x);
    }
    const Optimum optimum = SolveOptimum(problem, best->x);
    GlobalFit& global = outcome.fit;
    for (std::size_t d = 0; d < problem.curves.size(); ++d) {
        global.curves.push_back(CurveFit(problem, optimum, d, curves[d]));
        if (!ResultsAreFinite(global.curves.back())) {
            outcome.fit = {};
            outcome.error = kNotFinite;
            return outcome;
        }
    }
    if (std::string refusal = Refusal(problem, best->x, global.curves); !refusal.empty()) {
        outcome.fit = {};
        outcome.error = refusal;
        return outcome;
    }

    const int n = problem.TotalPoints();
    const int p = problem.FreeParameters();
    global.points = n;
    global.parameters = p;
    global.weighted = problem.weighted;
    // ln(RSS/n) of the physical residuals, without forming their squares.
    const double logMeanSquare = problem.weighted ? std::log(optimum.rss / n)
                                                  : std::log(optimum.rss / n) +
                                                        2 * std::log(problem.valueScale) +
                                                        2 * std::log(problem.spreadScale);
    global.aic = n * logMeanSquare + 2.0 * p;
    if (problem.weighted) {
        global.chiSquaredPerDof = optimum.rss / (n - p);
    }
    const std::vector<int> owners = SlotOwners(problem);
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        if (owners[j] < 0) {
            global.shared.push_back(problem.slots[j].name);
        }
    }
    for (const Parameter& parameter : optimum.parameters) {
        const int curve = parameter.curve >= 0 ? parameter.curve
                                               : owners[static_cast<std::size_t>(parameter.slot)];
        const bool own = problem.curves.size() > 1 && curve >= 0;
        global.covariance.names.push_back(parameter.name +
                                          (own ? "[" + std::to_string(curve + 1) + "]" : ""));
    }
    global.covariance.entries = std::make_shared<OptimumCovariance>(optimum);
    if (global.curves.size() == 1) {
        global.curves.front().aic = global.aic;
        global.curves.front().chiSquaredPerDof = global.chiSquaredPerDof;
    } else {
        for (ExpFit& fit : global.curves) {
            fit.aic = kNan;
        }
    }
    return outcome;
}

ExpFitOutcome FitCurve(const FitCurveData& curve, const FitSpec& spec) {
    const GlobalFitOutcome global = FitCurvesTogether(std::span(&curve, 1), spec);
    ExpFitOutcome outcome;
    outcome.error = global.error;
    if (global.Ok()) {
        outcome.fit = global.fit.curves.front();
    }
    return outcome;
}

ExpFitOutcome FitExponentials(std::span<const double> t, std::span<const double> y,
                              int components) {
    FitSpec spec;
    spec.components = components;
    return FitCurve({t, y, {}, {}}, spec);
}
