#pragma once
// A sum of exponentials fitted to a curve by least squares:
//
//     y(t) = c + A1·exp(−t/τ1) + … + Ak·exp(−t/τk),   k = 1, 2 or 3.
//
// The fit first searches a grid of τ values spaced logarithmically over the
// time span of the data; for every set of k values from the grid the linear
// parameters (c and the Ai) are solved exactly by linear least squares
// (variable projection), and the set with the smallest residual wins. From
// there Levenberg–Marquardt refines all 2k + 1 parameters together, with the
// τ values as logarithms so that they stay positive and take steps in
// proportion to their size.
//
// Each parameter comes with its standard error from the covariance at the
// optimum, s²·(JᵀJ)⁻¹ with s² = RSS / (n − p); the residual RMS is √(RSS/n),
// R² is 1 − RSS/TSS and the AIC is n·ln(RSS/n) + 2p (n points, p = 2k + 1
// parameters), for comparing fits of the same data with 1, 2 and 3
// components: the lower, the better. A standard error that the data cannot
// determine (a singular covariance) is infinite.
//
// The components are reported in order of increasing τ.

#include <span>
#include <string>
#include <vector>

constexpr int kMinFitComponents = 1;
constexpr int kMaxFitComponents = 3;

struct FitValue {
    double value = 0.0;
    double standardError = 0.0;
};

struct ExpComponent {
    FitValue amplitude;  // Ai, in the unit of the data
    FitValue tau;        // τi, in the unit of the times
};

struct ExpFit {
    FitValue offset;  // c
    std::vector<ExpComponent> components;
    int points = 0;         // n
    double fromTime = 0.0;  // the earliest and the latest time fitted
    double toTime = 0.0;
    double residualRms = 0.0;
    double rSquared = 0.0;
    double aic = 0.0;

    int ParameterCount() const { return 2 * static_cast<int>(components.size()) + 1; }
    double Evaluate(double t) const;
};

// Either a fit or the reason why there is none, in words for the user.
struct ExpFitOutcome {
    ExpFit fit;
    std::string error;  // empty when fit holds the result

    bool Ok() const { return error.empty(); }
};

// Fits components exponentials to the points (t[i], y[i]). Refuses (error
// set, fit empty) a component count outside 1 to 3, arrays of different
// lengths, fewer points than parameters plus one, a value that is not a
// finite number, and times that do not span an interval; and it reports no
// fit whose parameters or residual are not finite numbers (values so large
// that the fit's sums overflow).
ExpFitOutcome FitExponentials(std::span<const double> t, std::span<const double> y, int components);
