/*
 * Runs Eigen's Levenberg–Marquardt over the free τ and β from one start and picks the attempt to
 * report among several. The optimiser sees the slot variables alone: each evaluation solves the
 * linear parameters of the curves anew through SolveCurve. Residuals and Jacobian stack the
 * curves' rows in the same order, and both read the solutions cached by Solve.
 */
#include "analysis/fit_refine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace fitengine {

namespace {

// Function evaluations allowed per variable (and one more).
constexpr int kEvaluationsPerVariable = 200;

// Residuals and Jacobian for Eigen's Levenberg–Marquardt. The curves'
// solutions of the last variables are kept, as the Jacobian is asked for at
// the point whose residuals were just computed.
class ProjectedResiduals : public Eigen::DenseFunctor<double> {
public:
    explicit ProjectedResiduals(const Problem& problem)
        : DenseFunctor(static_cast<int>(problem.slots.size()), problem.TotalPoints()),
          m_problem(problem) {}

    int operator()(const VectorXd& x, VectorXd& residuals) {
        Solve(x);
        residuals.resize(values());
        Eigen::Index row = 0;
        for (const CurveSolution& solution : m_solutions) {
            residuals.segment(row, solution.residual.size()) = solution.residual;
            row += solution.residual.size();
        }
        return 0;
    }

    // The residual is w·(y − model), hence the minus sign. Each column is the chain rule d ln
    // τ'/dx times the model's derivative by ln τ', less the part the linear parameters would
    // absorb. A slot that a curve does not use leaves zeros in that curve's rows.
    int df(const VectorXd& x, MatrixXd& jacobian) {
        Solve(x);
        jacobian = MatrixXd::Zero(values(), inputs());
        Eigen::Index row = 0;
        for (std::size_t d = 0; d < m_problem.curves.size(); ++d) {
            const ScaledCurve& curve = m_problem.curves[d];
            const CurveSolution& solution = m_solutions[d];
            const Eigen::Index n = curve.u.size();
            for (Eigen::Index j = 0; j < inputs(); ++j) {
                const Slot& slot = m_problem.slots[static_cast<std::size_t>(j)];
                jacobian.block(row, j, n, 1) =
                    -slot.LogValueByVariable(x[j]) *
                    solution.Unexplained(ModelByLogSlot(curve, solution, static_cast<int>(j)));
            }
            row += n;
        }
        return 0;
    }

private:
    void Solve(const VectorXd& x) {
        // The flag is tested first because m_x is still empty before the first solve, and Eigen
        // compares vectors of equal size only.
        if (m_solved && x == m_x) {
            return;
        }
        m_solutions.clear();
        for (const ScaledCurve& curve : m_problem.curves) {
            m_solutions.push_back(SolveCurve(m_problem, curve, x));
        }
        m_x = x;
        m_solved = true;
    }

    const Problem& m_problem;
    VectorXd m_x;
    bool m_solved = false;
    std::vector<CurveSolution> m_solutions;
};

bool Converged(Eigen::LevenbergMarquardtSpace::Status status) {
    using namespace Eigen::LevenbergMarquardtSpace;
    switch (status) {
        case RelativeReductionTooSmall:
        case RelativeErrorTooSmall:
        case RelativeErrorAndReductionTooSmall:
        case CosinusTooSmall:
        // The tolerances cannot be met in double precision: the sum no longer
        // falls, as with data the model fits exactly.
        case FtolTooSmall:
        case XtolTooSmall:
        case GtolTooSmall:
            return true;
        // Includes running out of evaluations, so such an attempt counts as not converged.
        default:
            return false;
    }
}

}  // namespace

double ResidualSum(const Problem& problem, const VectorXd& x) {
    double sum = 0.0;
    for (const ScaledCurve& curve : problem.curves) {
        sum += SolveCurve(problem, curve, x).residual.squaredNorm();
    }
    return sum;
}

const Attempt* ChooseAttempt(const std::vector<Attempt>& attempts) {
    // A sum this much below the best converged one is clearly lower.
    constexpr double kBetterShare = 1e-6;
    const Attempt* best = nullptr;
    double lowestUnconverged = std::numeric_limits<double>::infinity();
    for (const Attempt& attempt : attempts) {
        if (!attempt.converged) {
            // A NaN sum is passed over here, as std::min keeps its first argument when the
            // comparison is false.
            lowestUnconverged = std::min(lowestUnconverged, attempt.rss);
        } else if (!best || attempt.rss < best->rss) {
            best = &attempt;
        }
    }
    // With a best sum of 2.0 the limit is 1.999998: an unconverged 1.99 gives null, 1.999999 does
    // not.
    if (best && lowestUnconverged < best->rss * (1 - kBetterShare)) {
        return nullptr;
    }
    return best;
}

Attempt Refine(const Problem& problem, const VectorXd& start) {
    Attempt attempt{start, 0.0, true};
    // Eigen rejects a problem without variables as improper input, which would read as a failure;
    // the attempt stays converged instead.
    if (start.size() > 0) {
        ProjectedResiduals functor(problem);
        Eigen::LevenbergMarquardt<ProjectedResiduals> lm(functor);
        // Two variables allow 200·3 = 600 evaluations.
        lm.setMaxfev(kEvaluationsPerVariable * static_cast<Eigen::Index>(start.size() + 1));
        attempt.converged = Converged(lm.minimize(attempt.x));
    }
    attempt.rss = ResidualSum(problem, attempt.x);
    // A sum that is NaN or infinite voids the attempt whatever status the optimiser returned.
    attempt.converged = attempt.converged && std::isfinite(attempt.rss);
    return attempt;
}

}  // namespace fitengine
