#pragma once
// Levenberg–Marquardt on the free τ and β of a fit (analysis/fit_problem.h),
// the linear parameters solved at every step. The Jacobian is Kaufman's:
// the derivative of the model by each variable with the linear parameters
// held, less what the linear parameters would take up.

#include <vector>

#include "analysis/fit_problem.h"

namespace fitengine {

struct Attempt {
    VectorXd x;
    double rss = 0.0;  // of the weighted residuals
    bool converged = false;
};

// Refines the variables from start; without variables, solves the linear
// parameters only.
Attempt Refine(const Problem& problem, const VectorXd& start);

// The attempt a fit reports: the converged one with the lowest residual sum.
// Null when none converged, or when one that did not converge found a sum
// clearly below it (the optimum was then not found), so that a fit whose
// optimiser stopped early is refused rather than reported.
const Attempt* ChooseAttempt(const std::vector<Attempt>& attempts);

// The weighted residual sum at the variables x.
double ResidualSum(const Problem& problem, const VectorXd& x);

}  // namespace fitengine
