#pragma once
// A sum of exponentials, or a stretched exponential, fitted to one curve or
// to several curves at once by least squares (analysis/fit_model.h names the
// models and their parameters).
//
// The fit works in scaled units: the times divided by the largest time, the
// values divided by their largest size and centred, so that its results do
// not depend on the data's scale. The linear parameters (c and the Ai) are
// solved exactly for any set of τ (variable projection). A grid of τ values,
// spaced logarithmically between the smallest time gap and twice the span,
// is searched first; the best few points of the grid that differ from each
// other start Levenberg–Marquardt on the τ (and β), as logarithms held within
// the search range, [gap/4, 100·span], or within the user's bounds. The
// lowest converged result wins.
//
// A fit is refused with the reason when the data are constant, when the
// optimiser does not converge, when a τ or β ends on a bound of its range,
// when two τ of a curve are equal within their standard errors, or when a
// free τ has a standard error as large as itself (the data do not show that
// component).
//
// Each parameter comes with its standard error from the covariance
// s²·(JᵀJ)⁺ at the optimum (a pseudo-inverse, taken a curve at a time and
// for the shared τ and β by what the curves leave of them;
// analysis/fit_covariance.h):
// a parameter the data cannot determine has none (infinite here, null in
// JSON) while the others keep theirs. With weights (the standard error
// of each point) the residuals are divided by them; s² = χ² / (n − p), the
// residual sum per degree of freedom, weighted or not. So the weights set
// how much each point counts, and χ² per degree of freedom, reported with
// weights, says how well model and weights agree: near 1, the standard
// errors are those the weights alone would give; far above, the model or
// the weights miss something, and the standard errors grow with it.
// The residual RMS is √(RSS/n) and R² is 1 − RSS/TSS, both unweighted; the
// AIC is n·ln(RSS/n) + 2p unweighted and n·ln(χ²/n) + 2p weighted (n points,
// p free parameters), for comparing fits of the same data: the lower, the
// better.
//
// Components are reported in order of increasing τ, unless a constraint
// names a component (then each keeps its number).

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/fit_constraints.h"
#include "analysis/fit_model.h"

struct FitValue {
    double value = 0.0;
    double standardError = 0.0;  // infinite when the data cannot determine it
    bool fixed = false;          // held by the user; no standard error
};

struct ExpComponent {
    FitValue amplitude;  // Ai at the reference time, in the unit of the data
    FitValue tau;        // τi, in the unit of the times
};

// The covariance of the free parameters, row by row; not a number where a
// parameter cannot be determined.
struct FitCovariance {
    std::vector<std::string> names;
    std::vector<double> values;

    double At(std::size_t row, std::size_t column) const {
        return values[row * names.size() + column];
    }
};

struct ExpFit {
    FitModel model = FitModel::Exponentials;
    FitValue offset;  // c
    std::vector<ExpComponent> components;
    FitValue beta{1.0, 0.0, true};  // the stretched model's β; 1 otherwise
    int points = 0;                 // n
    double fromTime = 0.0;          // the earliest and the latest time fitted
    double toTime = 0.0;
    double amplitudeTime = 0.0;  // the time the amplitudes refer to: fromTime
    double residualRms = 0.0;
    double rSquared = 0.0;
    double aic = 0.0;
    bool weighted = false;
    double chiSquaredPerDof = std::numeric_limits<double>::quiet_NaN();  // weighted only
    // Why automatic weighting left the fit unweighted ("the averages do not
    // differ at 30 points"); empty when it weighed or was not asked for.
    std::string unweightedReason;
    FitCovariance covariance;

    int ParameterCount() const;  // the free parameters, p
    double Evaluate(double t) const;
};

// Either a fit or the reason why there is none, in words for the user.
struct ExpFitOutcome {
    ExpFit fit;
    std::string error;  // empty when fit holds the result

    bool Ok() const { return error.empty(); }
};

// One curve to fit: its times, values and, for a weighted fit, the standard
// error of each value (empty for none). The name says which curve a refusal
// is about when several are fitted.
struct FitCurveData {
    std::span<const double> t;
    std::span<const double> y;
    std::span<const double> sigma;
    std::string name;
};

struct FitSpec {
    FitModel model = FitModel::Exponentials;
    int components = 1;
    FitConstraints constraints;
    // Fitting several curves: the τ and β the curves share ("tau" for every
    // τ, "tau2" for one, "beta"); the others, and c and the Ai, each curve
    // has for itself.
    std::vector<std::string> shared = {"tau", "beta"};
};

// The covariance of all free parameters of a fit of several curves, entry
// by entry: kept in the pieces the fit takes it from, as the whole matrix
// grows with the square of the number of curves.
class FitCovarianceEntries {
public:
    virtual ~FitCovarianceEntries() = default;
    virtual double At(std::size_t row, std::size_t column) const = 0;
};

struct GlobalFitCovariance {
    std::vector<std::string> names;
    std::shared_ptr<const FitCovarianceEntries> entries;  // set when names are

    double At(std::size_t row, std::size_t column) const { return entries->At(row, column); }
};

// A fit of several curves at once: each curve's own fit, with the shared
// parameters equal in all of them and their standard errors from all the
// data; the statistics of the whole.
struct GlobalFit {
    std::vector<ExpFit> curves;
    std::vector<std::string> shared;  // the free τ and β that the curves share
    GlobalFitCovariance covariance;   // all free parameters: "c[1]", "A1[2]", "tau1", ...
    int points = 0;
    int parameters = 0;
    double aic = 0.0;
    bool weighted = false;
    double chiSquaredPerDof = std::numeric_limits<double>::quiet_NaN();
    std::string unweightedReason;  // as ExpFit's, naming the document
};

struct GlobalFitOutcome {
    GlobalFit fit;
    std::string error;

    bool Ok() const { return error.empty(); }
};

// Fits one curve. Refuses (error set, fit empty), besides what is said
// above, a component count the model does not take, constraints that do not
// fit the model (analysis/fit_constraints.h), arrays of different lengths,
// fewer points than free parameters plus one, a value, time or weight that is
// not a finite number (a weight must also be above zero), times that do not
// span an interval, and for the stretched model a time below zero; and it
// reports no fit whose parameters or residual are not finite numbers (values
// so large that the fit's sums overflow).
ExpFitOutcome FitCurve(const FitCurveData& curve, const FitSpec& spec);

// Fits the curves together, sharing what spec.shared names. Refuses what
// FitCurve refuses for any curve (naming it), a name in shared that is not a
// τ or β of the model, and weights on some curves but not on others.
GlobalFitOutcome FitCurvesTogether(std::span<const FitCurveData> curves, const FitSpec& spec);

// The unweighted fit of components exponentials to (t[i], y[i]).
ExpFitOutcome FitExponentials(std::span<const double> t, std::span<const double> y, int components);
