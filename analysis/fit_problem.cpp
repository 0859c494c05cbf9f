/*
 * Checks the input curves, turns them into one scaled least-squares problem and evaluates it at a
 * trial point x. BuildProblem gives each parameter a source: a fixed value, a column number within
 * its curve, or a slot, which is also an element of x and may serve several curves. SolveCurve
 * reads τ and β from x through RatesOf, builds the decay columns and solves offset and amplitudes
 * by linear least squares, so x carries only τ and β. ModelByLogSlot reuses the rates, decays and
 * amplitudes of a CurveSolution, which must belong to the same curve.
 */
#include "analysis/fit_problem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "record/number_text.h"

namespace fitengine {

namespace {

constexpr int kDigits = 6;
// The range a free τ may take, in units of the smallest time gap and of the
// span of the times; the grid covers the part between gap and 2·span.
constexpr double kSearchBelowGap = 0.25;
constexpr double kSearchAboveSpan = 100.0;
constexpr double kGridAboveSpan = 2.0;
// The range a free β may take.
constexpr double kBetaLower = 0.1;
constexpr double kBetaUpper = 4.0;
// The share of the largest pivot below which a free linear parameter's
// column counts as taken up by the others.
constexpr double kCollinear = 1e-12;

std::string PointsText(std::size_t n) {
    return std::to_string(n) + " point" + (n == 1 ? "" : "s");
}

// The input checks of one curve, in the order the reasons are given.
std::string CheckCurve(const FitCurveData& curve, const FitSpec& spec, int freeParameters) {
    // The order matters: equal lengths let the loop index y and sigma by i, finite values make the
    // minima and maxima meaningful, and the point count keeps the later dereferences off an empty
    // range.
    const auto& t = curve.t;
    const auto& y = curve.y;
    if (t.size() != y.size() || (!curve.sigma.empty() && curve.sigma.size() != y.size())) {
        return "The fit needs as many times as values.";
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(y[i])) {
            return "The fit window holds a value that is not a finite number (point " +
                   std::to_string(i + 1) + ", time " + FormatSignificant(t[i], kDigits) +
                   " us); a fit needs finite values.";
        }
        if (!curve.sigma.empty() && !(std::isfinite(curve.sigma[i]) && curve.sigma[i] > 0)) {
            return "The standard error of point " + std::to_string(i + 1) + " (time " +
                   FormatSignificant(t[i], kDigits) + " us) is " +
                   FormatSignificant(curve.sigma[i], kDigits) +
                   "; a weighted fit needs standard errors above zero.";
        }
    }
    // One point more than free parameters leaves a degree of freedom for χ²/(n − p). Two
    // components with nothing fixed have c, A1, A2, tau1 and tau2, so they need 6 points.
    const std::size_t needed = static_cast<std::size_t>(freeParameters) + 1;
    if (t.size() < needed) {
        const int k = spec.components;
        return "Too few points for a fit of " + std::to_string(k) + " component" +
               (k > 1 ? "s" : "") + ": the window holds " + PointsText(t.size()) +
               ", the fit needs at least " + std::to_string(needed) + ".";
    }
    const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    if (!(*hi > *lo)) {
        return "The times in the fit window do not span an interval.";
    }
    // A negative time over τ raised to a fractional β is not a number. The plain exponential uses
    // only t − t0 and takes any finite time.
    if (spec.model == FitModel::Stretched && *lo < 0) {
        return "The stretched exponential needs times from zero on; the window holds " +
               FormatSignificant(*lo, kDigits) + " us.";
    }
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    if (*ylo == *yhi) {
        return "The data are constant in the chosen window.";
    }
    return {};
}

bool IsShared(const FitSpec& spec, const std::string& name) {
    return std::any_of(spec.shared.begin(), spec.shared.end(), [&](const std::string& s) {
        return s == name || (s == "tau" && name.starts_with("tau"));
    });
}

// Names beyond the component count are refused, such as tau3 with two components, and so are c and
// A1, because offset and amplitudes are solved per curve. The word beta passes for either model;
// with exponentials no slot is requested under it, so it has no effect.
std::string CheckShared(const FitSpec& spec) {
    const std::vector<std::string> names = FitParameterNames(spec.model, spec.components);
    for (const std::string& s : spec.shared) {
        const bool known =
            s == "tau" || s == kBetaName ||
            (s.starts_with("tau") && std::find(names.begin(), names.end(), s) != names.end());
        if (!known) {
            return "Only tau, tau1 to tau" + std::to_string(spec.components) +
                   " and beta can be shared, not " + s + ".";
        }
    }
    return {};
}

// The number of free parameters one curve brings: its own linear ones and
// every free τ and β.
int FreeParametersOfCurve(const FitSpec& spec) {
    const std::vector<std::string> names = FitParameterNames(spec.model, spec.components);
    return static_cast<int>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
        return spec.constraints.fixed.count(n) == 0;
    }));
}

// The smallest positive gap between two times of any curve, and the largest
// span, in scaled units.
void TimeRanges(const std::vector<ScaledCurve>& curves, double& gap, double& span) {
    // Scaled times lie within −1 to 1, and the gap is capped at 1. For u = 0.1, 0.2, 0.2, 1 the
    // gap is 0.1 and the span 0.9: the repeated time differs by 0 and is skipped, since the gap's
    // logarithm is taken later.
    gap = 1.0;
    span = 0.0;
    for (const ScaledCurve& curve : curves) {
        std::vector<double> sorted(curve.u.begin(), curve.u.end());
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (const double d = sorted[i] - sorted[i - 1]; d > 0) {
                gap = std::min(gap, d);
            }
        }
        span = std::max(span, sorted.back() - sorted.front());
    }
}

// A slot's range: the search range, narrowed by the user's bounds (given in
// the unit of the parameter, divided by unit). Empty with the reason when
// the two do not meet.
std::string SetRange(Slot& slot, double lower, double upper, const FitConstraints& constraints,
                     double unit, const char* unitText) {
    slot.lower = lower;
    slot.upper = upper;
    const auto bounds = constraints.bounds.find(slot.name);
    if (bounds == constraints.bounds.end()) {
        return {};
    }
    const double userLower = std::log(bounds->second.lower / unit);
    const double userUpper = std::log(bounds->second.upper / unit);
    // Ranges that only touch are refused too: their intersection has no width, and VariableOf
    // divides by the width.
    if (userLower >= upper || userUpper <= lower) {
        return "The bounds of " + slot.name + " (" +
               FormatSignificant(bounds->second.lower, kDigits) + " to " +
               FormatSignificant(bounds->second.upper, kDigits) + unitText +
               ") lie outside the range the data can tell (" +
               FormatSignificant(std::exp(lower) * unit, kDigits) + " to " +
               FormatSignificant(std::exp(upper) * unit, kDigits) + unitText + ").";
    }
    if (userLower > lower) {
        slot.lower = userLower;
        slot.lowerIsUsers = true;
    }
    if (userUpper < upper) {
        slot.upper = userUpper;
        slot.upperIsUsers = true;
    }
    return {};
}

}  // namespace

double Slot::LogValue(double x) const {
    // The sine lets x be any real number while the value stays between the limits: x = 0 gives the
    // middle of the logarithms, x = π/2 the upper limit. For limits ln 0.01 and ln 100, x = 0
    // gives ln 1.
    return lower + (upper - lower) * (1.0 + std::sin(x)) / 2.0;
}

double Slot::VariableOf(double logValue) const {
    // Inverts LogValue on −π/2 to π/2. The clamp keeps rounding at a limit, or a value beyond it,
    // from giving asin an argument it has no result for.
    return std::asin(std::clamp(2.0 * (logValue - lower) / (upper - lower) - 1.0, -1.0, 1.0));
}

double Slot::LogValueByVariable(double x) const {
    // The chain-rule factor d ln(value)/dx, which turns a derivative from ModelByLogSlot into one
    // by x. It vanishes at both limits, where x = ±π/2.
    return (upper - lower) * std::cos(x) / 2.0;
}

int Problem::TotalPoints() const {
    int n = 0;
    for (const ScaledCurve& curve : curves) {
        n += static_cast<int>(curve.u.size());
    }
    return n;
}

int Problem::FreeParameters() const {
    int p = static_cast<int>(slots.size());
    for (const ScaledCurve& curve : curves) {
        p += curve.freeLinear;
    }
    return p;
}

ProblemOrError BuildProblem(std::span<const FitCurveData> data, const FitSpec& spec) {
    ProblemOrError result;
    std::string& error = result.error;
    if ((error = CheckComponentCount(spec.model, spec.components)).empty() &&
        (error = CheckConstraints(spec.model, spec.components, spec.constraints)).empty()) {
        error = CheckShared(spec);
    }
    if (!error.empty()) {
        return result;
    }
    if (data.empty()) {
        error = "There is nothing to fit.";
        return result;
    }
    const int freePerCurve = FreeParametersOfCurve(spec);
    for (const FitCurveData& curve : data) {
        if (std::string reason = CheckCurve(curve, spec, freePerCurve); !reason.empty()) {
            error = data.size() > 1 ? curve.name + ": " + reason : reason;
            return result;
        }
        if (curve.sigma.empty() != data.front().sigma.empty()) {
            error = "A fit of several curves weighs all of them or none.";
            return result;
        }
    }

    Problem problem;
    problem.model = spec.model;
    problem.components = spec.components;
    problem.weighted = !data.front().sigma.empty();
    double largestTime = 0.0;
    double largestValue = 0.0;
    for (const FitCurveData& curve : data) {
        for (std::size_t i = 0; i < curve.t.size(); ++i) {
            largestTime = std::max(largestTime, std::abs(curve.t[i]));
            largestValue = std::max(largestValue, std::abs(curve.y[i]));
        }
    }
    // Both scales are above zero, because CheckCurve has made sure that each curve has two
    // different times and two different values. Dividing by them puts times and values within −1
    // to 1.
    problem.timeScale = largestTime;
    problem.valueScale = largestValue;
    // Centred per curve, then one spread for all.
    double spread = 0.0;
    for (const FitCurveData& curve : data) {
        ScaledCurve scaled;
        scaled.name = curve.name;
        const auto n = static_cast<Eigen::Index>(curve.t.size());
        scaled.u = Eigen::Map<const VectorXd>(curve.t.data(), n) / largestTime;
        scaled.u0 = scaled.u.minCoeff();
        scaled.y = Eigen::Map<const VectorXd>(curve.y.data(), n) / largestValue;
        scaled.centre = scaled.y.mean();
        scaled.y.array() -= scaled.centre;
        spread = std::max(spread, scaled.y.cwiseAbs().maxCoeff());
        problem.curves.push_back(std::move(scaled));
    }
    problem.spreadScale = spread;
    for (std::size_t d = 0; d < data.size(); ++d) {
        ScaledCurve& curve = problem.curves[d];
        curve.y /= spread;
        if (problem.weighted) {
            const auto n = static_cast<Eigen::Index>(data[d].sigma.size());
            // The weight is 1/σ in scaled units: σ = 0.02 with an amplitude unit of 0.5 becomes
            // 0.04, a weight of 25.
            curve.w =
                (Eigen::Map<const VectorXd>(data[d].sigma.data(), n) / problem.AmplitudeUnit())
                    .cwiseInverse();
        } else {
            curve.w = VectorXd::Ones(curve.u.size());
        }
    }

    double gap = 1.0;
    double span = 0.0;
    TimeRanges(problem.curves, gap, span);
    problem.searchLower = std::log(gap * kSearchBelowGap);
    problem.searchUpper = std::log(span * kSearchAboveSpan);
    problem.gridLower = std::log(gap);
    problem.gridUpper = std::log(span * kGridAboveSpan);

    // The free τ and β: one slot per shared name, one per curve otherwise.
    const FitConstraints& constraints = spec.constraints;
    std::map<std::string, int> sharedSlots;
    // Fixing wins over sharing: a name that is both gets no slot. A fixed τ is divided by the time
    // scale, β has no unit, and the value as given is kept beside the scaled one.
    const auto slotFor = [&](const std::string& name, bool isBeta) -> Source {
        if (const auto fixed = constraints.fixed.find(name); fixed != constraints.fixed.end()) {
            return {-1, isBeta ? fixed->second : fixed->second / problem.timeScale, fixed->second};
        }
        const bool shared = IsShared(spec, name);
        if (shared && sharedSlots.count(name) != 0) {
            return {sharedSlots[name], 0.0};
        }
        Slot slot;
        slot.name = name;
        slot.isBeta = isBeta;
        std::string reason = isBeta ? SetRange(slot, std::log(kBetaLower), std::log(kBetaUpper),
                                               constraints, 1.0, "")
                                    : SetRange(slot, problem.searchLower, problem.searchUpper,
                                               constraints, problem.timeScale, " us");
        if (error.empty()) {
            error = std::move(reason);
        }
        const int index = static_cast<int>(problem.slots.size());
        problem.slots.push_back(slot);
        if (shared) {
            sharedSlots[name] = index;
        }
        // For two curves with tau1 shared and tau2 not, the slots are tau1, the first curve's tau2
        // and the second curve's tau2, and x has its elements in that order.
        return {index, 0.0};
    };
    const auto linear = [&](const std::string& name, ScaledCurve& curve, double centre) -> Source {
        if (const auto fixed = constraints.fixed.find(name); fixed != constraints.fixed.end()) {
            // A fixed offset moves with the curve's centre; an amplitude, being a height above the
            // offset, does not. With c = 2, value scale 10, centre 0.5 and spread 0.25 the scaled
            // offset is (0.2 − 0.5)/0.25 = −1.2.
            return {-1, (fixed->second / problem.valueScale - centre) / problem.spreadScale,
                    fixed->second};
        }
        return {curve.freeLinear++, 0.0};
    };
    for (ScaledCurve& curve : problem.curves) {
        // These calls number the free linear parameters, offset first and then the amplitudes, and
        // SolveOptimum relies on that order. With c fixed, A1 gets column 0 and A2 column 1.
        curve.offset = linear(std::string(kOffsetName), curve, curve.centre);
        for (int i = 0; i < spec.components; ++i) {
            curve.amplitudes.push_back(linear(AmplitudeName(i), curve, 0.0));
        }
        for (int i = 0; i < spec.components; ++i) {
            curve.taus.push_back(slotFor(TauName(i), false));
        }
        // Exactly 1 outside the stretched model, so that the comparisons with 1.0 choose the plain
        // exponential, which also takes negative times.
        curve.beta = spec.model == FitModel::Stretched ? slotFor(std::string(kBetaName), true)
                                                       : Source{-1, 1.0, 1.0};
        if (!error.empty()) {
            return result;
        }
    }
    // With every τ shared (or one curve), the components differ only in their
    // values, and are numbered by increasing τ.
    bool allShared = true;
    for (int i = 0; i < spec.components; ++i) {
        allShared = allShared && IsShared(spec, TauName(i));
    }
    // Two curves that share tau1 but not tau2 are left unsorted, because an order that suits one
    // may not suit the other. Constraints that name a component rule sorting out as well, since
    // its number then carries meaning.
    problem.sortComponents =
        !constraints.NamesAComponent() && (problem.curves.size() == 1 || allShared);
    result.problem = std::move(problem);
    return result;
}

Rates RatesOf(const Problem& problem, const ScaledCurve& curve, const VectorXd& x) {
    const auto value = [&](const Source& source) {
        return source.IsFixed()
                   ? source.fixed
                   : std::exp(problem.slots[static_cast<std::size_t>(source.index)].LogValue(
                         x[source.index]));
    };
    Rates rates;
    rates.tau.resize(static_cast<Eigen::Index>(curve.taus.size()));
    for (std::size_t i = 0; i < curve.taus.size(); ++i) {
        rates.tau[static_cast<Eigen::Index>(i)] = value(curve.taus[i]);
    }
    rates.beta = value(curve.beta);
    return rates;
}

// The same decay as ComponentDecay on scaled times: only ratios to τ enter, so the time scale
// cancels. As u0 is the smallest time, no element exceeds 1. For u = 0.6, u0 = 0.2 and τ = 0.2, β
// = 1 gives exp(−2) = 0.135 and β = 0.5 gives exp(−(1.732 − 1)) = 0.481.
VectorXd DecayColumn(const ScaledCurve& curve, double tau, double beta) {
    if (beta == 1.0) {
        return (-(curve.u.array() - curve.u0) / tau).exp();
    }
    const double s0 = std::pow(curve.u0 / tau, beta);
    return (-((curve.u.array() / tau).pow(beta) - s0)).exp();
}

namespace {

// The derivatives of a decay column by ln τ and by ln β.
VectorXd DecayByLogTau(const ScaledCurve& curve, const VectorXd& decay, double tau, double beta) {
    if (beta == 1.0) {
        return decay.array() * (curve.u.array() - curve.u0) / tau;
    }
    const double s0 = std::pow(curve.u0 / tau, beta);
    // With s = (u/τ)^β, ds/d ln τ is −β·s, and the two minus signs cancel. The column is 0 at u0,
    // where the decay is 1 for every τ.
    return decay.array() * beta * ((curve.u.array() / tau).pow(beta) - s0);
}

VectorXd DecayByLogBeta(const ScaledCurve& curve, const VectorXd& decay, double tau, double beta) {
    // s·ln(u/τ) with s = (u/τ)^β, which goes to 0 with u.
    const auto term = [&](double u) {
        // At u = 0 the product would be zero times minus infinity, which is not a number, so the
        // limit is returned outright.
        return u > 0 ? std::pow(u / tau, beta) * std::log(u / tau) : 0.0;
    };
    const double start = term(curve.u0);
    VectorXd result(curve.u.size());
    for (Eigen::Index i = 0; i < curve.u.size(); ++i) {
        result[i] = -decay[i] * beta * (term(curve.u[i]) - start);
    }
    return result;
}

}  // namespace

// The amplitudes are held at their solved values. A slot the curve does not use gives zeros, and a
// β slot collects a contribution from each component. The result carries the weights, as the
// residual does.
VectorXd ModelByLogSlot(const ScaledCurve& curve, const CurveSolution& solution, int slot) {
    VectorXd derivative = VectorXd::Zero(curve.u.size());
    const double beta = solution.rates.beta;
    for (std::size_t i = 0; i < curve.taus.size(); ++i) {
        const auto ii = static_cast<Eigen::Index>(i);
        const double tau = solution.rates.tau[ii];
        const double a = solution.amplitudes[ii];
        if (!curve.taus[i].IsFixed() && curve.taus[i].index == slot) {
            derivative += a * DecayByLogTau(curve, solution.decays.col(ii), tau, beta);
        }
        if (!curve.beta.IsFixed() && curve.beta.index == slot) {
            derivative += a * DecayByLogBeta(curve, solution.decays.col(ii), tau, beta);
        }
    }
    return curve.w.cwiseProduct(derivative);
}

VectorXd CurveSolution::Unexplained(const VectorXd& v) const {
    // What remains of v after its least-squares fit by the free columns is the part that no change
    // of the free offset or amplitudes can produce; v must already carry the weights. Without free
    // columns qr was never computed, so v is returned whole.
    if (freeColumns.cols() == 0) {
        return v;
    }
    return v - freeColumns * qr.solve(v);
}

CurveSolution SolveCurve(const Problem& problem, const ScaledCurve& curve, const VectorXd& x) {
    CurveSolution solution;
    solution.rates = RatesOf(problem, curve, x);
    const Eigen::Index n = curve.u.size();
    const int k = problem.components;
    solution.decays.resize(n, k);
    for (int i = 0; i < k; ++i) {
        solution.decays.col(i) = DecayColumn(curve, solution.rates.tau[i], solution.rates.beta);
    }
    // The fixed part of the model, and the columns of the free parameters.
    VectorXd rest = curve.y;
    solution.freeColumns.resize(n, curve.freeLinear);
    if (curve.offset.IsFixed()) {
        rest.array() -= curve.offset.fixed;
    } else {
        solution.freeColumns.col(curve.offset.index) = curve.w;
    }
    // Fixed amplitudes move to the data side and free ones become columns. With A1 fixed at 0.5 in
    // scaled units, half of the first decay is taken off y before the rest is solved.
    for (int i = 0; i < k; ++i) {
        const Source& a = curve.amplitudes[static_cast<std::size_t>(i)];
        if (a.IsFixed()) {
            rest -= a.fixed * solution.decays.col(i);
        } else {
            solution.freeColumns.col(a.index) = curve.w.cwiseProduct(solution.decays.col(i));
        }
    }
    // The columns and this right-hand side carry the same weights, so the solve minimises the sum
    // of squared weighted residuals.
    const VectorXd weighted = curve.w.cwiseProduct(rest);
    VectorXd linear = VectorXd::Zero(curve.freeLinear);
    if (curve.freeLinear > 0) {
        // Columns that differ by less than rounding (two components held at
        // one τ) count as one: the solution of least norm shares between
        // them and stays finite.
        solution.qr.setThreshold(kCollinear);
        solution.qr.compute(solution.freeColumns);
        linear = solution.qr.solve(weighted);
    }
    solution.residual = weighted - solution.freeColumns * linear;
    const auto value = [&](const Source& s) { return s.IsFixed() ? s.fixed : linear[s.index]; };
    // Offset and amplitudes stay in scaled units, the offset counted from the curve's centre.
    solution.offset = value(curve.offset);
    solution.amplitudes.resize(k);
    for (int i = 0; i < k; ++i) {
        solution.amplitudes[i] = value(curve.amplitudes[static_cast<std::size_t>(i)]);
    }
    return solution;
}

}  // namespace fitengine
