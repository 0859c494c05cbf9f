#include "analysis/exp_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/fit_covariance.h"
#include "analysis/fit_grid.h"
#include "analysis/fit_problem.h"
#include "analysis/fit_refine.h"
#include "record/number_text.h"

namespace {

using namespace fitengine;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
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

// One free parameter of the whole fit: of a curve (linear) or a slot.
struct Parameter {
    int curve = -1;      // -1 for a slot
    int component = -1;  // -1 for the offset of a curve
    int slot = -1;
    double unit = 1.0;  // the physical size of one scaled unit
    std::string name;   // as the curve's fit names it
};

// What follows from the optimum: the curves' solutions, the parameters and
// their covariance in scaled units.
struct Optimum {
    std::vector<CurveSolution> solutions;
    std::vector<Parameter> parameters;
    MatrixXd covariance;
    double rss = 0.0;                // weighted
    std::vector<double> slotValues;  // τ' or β of each slot
};

// The Jacobian of the weighted model by every free parameter, in scaled
// units (τ' itself, not its logarithm).
MatrixXd FullJacobian(const Problem& problem, const Optimum& optimum) {
    MatrixXd jacobian =
        MatrixXd::Zero(problem.TotalPoints(), static_cast<Eigen::Index>(optimum.parameters.size()));
    std::vector<Eigen::Index> firstRow;
    Eigen::Index row = 0;
    for (const ScaledCurve& curve : problem.curves) {
        firstRow.push_back(row);
        row += curve.u.size();
    }
    for (std::size_t p = 0; p < optimum.parameters.size(); ++p) {
        const Parameter& parameter = optimum.parameters[p];
        const auto column = static_cast<Eigen::Index>(p);
        for (std::size_t d = 0; d < problem.curves.size(); ++d) {
            const ScaledCurve& curve = problem.curves[d];
            const CurveSolution& solution = optimum.solutions[d];
            const Eigen::Index n = curve.u.size();
            auto block = jacobian.block(firstRow[d], column, n, 1);
            if (parameter.curve >= 0) {
                if (parameter.curve != static_cast<int>(d)) {
                    continue;
                }
                block =
                    parameter.component < 0
                        ? VectorXd(curve.w)
                        : VectorXd(curve.w.cwiseProduct(solution.decays.col(parameter.component)));
                continue;
            }
            // By the value itself: d/dv = d/d(ln v) / v.
            block = ModelByLogSlot(curve, solution, parameter.slot) /
                    optimum.slotValues[static_cast<std::size_t>(parameter.slot)];
        }
    }
    return jacobian;
}

bool UsesSlot(const ScaledCurve& curve, int slot) {
    return curve.beta.index == slot ||
           std::any_of(curve.taus.begin(), curve.taus.end(),
                       [&](const Source& s) { return s.index == slot; });
}

// The curve that alone uses each slot; -1 for a slot several curves share.
std::vector<int> SlotOwners(const Problem& problem) {
    std::vector<int> owners;
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        int owner = -1;
        int users = 0;
        for (std::size_t d = 0; d < problem.curves.size(); ++d) {
            if (UsesSlot(problem.curves[d], static_cast<int>(j))) {
                owner = static_cast<int>(d);
                ++users;
            }
        }
        owners.push_back(users == 1 ? owner : -1);
    }
    return owners;
}

// "NAME: " before a reason about curve d of several; nothing for one curve.
std::string CurvePrefix(const Problem& problem, int d) {
    return problem.curves.size() > 1 && d >= 0
               ? problem.curves[static_cast<std::size_t>(d)].name + ": "
               : std::string();
}

Optimum Solve(const Problem& problem, const VectorXd& x) {
    Optimum optimum;
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        optimum.slotValues.push_back(
            std::exp(problem.slots[j].LogValue(x[static_cast<Eigen::Index>(j)])));
    }
    for (const ScaledCurve& curve : problem.curves) {
        optimum.solutions.push_back(SolveCurve(problem, curve, x));
        optimum.rss += optimum.solutions.back().residual.squaredNorm();
    }
    const double amplitudeUnit = problem.AmplitudeUnit();
    for (std::size_t d = 0; d < problem.curves.size(); ++d) {
        const ScaledCurve& curve = problem.curves[d];
        const int di = static_cast<int>(d);
        if (!curve.offset.IsFixed()) {
            optimum.parameters.push_back({di, -1, -1, amplitudeUnit, std::string(kOffsetName)});
        }
        for (int i = 0; i < problem.components; ++i) {
            if (!curve.amplitudes[static_cast<std::size_t>(i)].IsFixed()) {
                optimum.parameters.push_back({di, i, -1, amplitudeUnit, AmplitudeName(i)});
            }
        }
    }
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        const Slot& slot = problem.slots[j];
        optimum.parameters.push_back(
            {-1, -1, static_cast<int>(j), slot.isBeta ? 1.0 : problem.timeScale, slot.name});
    }
    const int dof = problem.TotalPoints() - problem.FreeParameters();
    // s² = χ² / (n − p), weighted or not: with weights, the standard errors
    // are scaled by how well model and weights agree.
    const double variance = optimum.rss / dof;
    optimum.covariance = PseudoInverseCovariance(FullJacobian(problem, optimum), variance);
    return optimum;
}

double StandardError(const Optimum& optimum, std::size_t p) {
    const double v = optimum.covariance(static_cast<Eigen::Index>(p), static_cast<Eigen::Index>(p));
    return std::isfinite(v) && v >= 0 ? std::sqrt(v) * optimum.parameters[p].unit : kInfinity;
}

// The covariance of the chosen parameters in their units, named as given.
FitCovariance CovarianceOf(const Optimum& optimum, const std::vector<std::size_t>& chosen,
                           const std::vector<std::string>& names) {
    FitCovariance covariance;
    covariance.names = names;
    for (std::size_t r : chosen) {
        for (std::size_t c : chosen) {
            const double v =
                optimum.covariance(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c));
            covariance.values.push_back(v * optimum.parameters[r].unit *
                                        optimum.parameters[c].unit);
        }
    }
    return covariance;
}

// The fit of curve d in the user's units.
ExpFit CurveFit(const Problem& problem, const Optimum& optimum, std::size_t d,
                const FitCurveData& data) {
    const ScaledCurve& curve = problem.curves[d];
    const CurveSolution& solution = optimum.solutions[d];
    const double unit = problem.AmplitudeUnit();
    const auto valueOf = [&](const Source& source, double scaled, double scale, int parameterCurve,
                             int component, int slot) {
        FitValue value{source.IsFixed() ? source.given : scaled * scale, 0.0, source.IsFixed()};
        for (std::size_t p = 0; p < optimum.parameters.size() && !value.fixed; ++p) {
            const Parameter& parameter = optimum.parameters[p];
            if (parameter.curve == parameterCurve && parameter.component == component &&
                parameter.slot == slot) {
                value.standardError = StandardError(optimum, p);
            }
        }
        return value;
    };
    const int di = static_cast<int>(d);
    ExpFit fit;
    fit.model = problem.model;
    fit.offset = valueOf(curve.offset, solution.offset, unit, di, -1, -1);
    if (!fit.offset.fixed) {
        fit.offset.value += problem.valueScale * curve.centre;
    }
    for (int i = 0; i < problem.components; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const Source& tau = curve.taus[ui];
        fit.components.push_back(
            {valueOf(curve.amplitudes[ui], solution.amplitudes[i], unit, di, i, -1),
             valueOf(tau, solution.rates.tau[i], problem.timeScale, -1, -1, tau.index)});
    }
    if (problem.model == FitModel::Stretched) {
        fit.beta = valueOf(curve.beta, solution.rates.beta, 1.0, -1, -1, curve.beta.index);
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
    std::vector<std::size_t> chosen;
    std::vector<std::string> names;
    for (std::size_t p = 0; p < optimum.parameters.size(); ++p) {
        const Parameter& parameter = optimum.parameters[p];
        if (parameter.curve == di || (parameter.slot >= 0 && UsesSlot(curve, parameter.slot))) {
            chosen.push_back(p);
            names.push_back(parameter.name);
        }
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
    const Optimum optimum = Solve(problem, best->x);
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
    std::vector<std::size_t> all(optimum.parameters.size());
    std::iota(all.begin(), all.end(), 0);
    std::vector<std::string> names;
    for (const Parameter& parameter : optimum.parameters) {
        const int curve = parameter.curve >= 0 ? parameter.curve
                                               : owners[static_cast<std::size_t>(parameter.slot)];
        const bool own = problem.curves.size() > 1 && curve >= 0;
        names.push_back(parameter.name + (own ? "[" + std::to_string(curve + 1) + "]" : ""));
    }
    global.covariance = CovarianceOf(optimum, all, names);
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
