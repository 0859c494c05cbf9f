/*
 * Turns the optimiser's final x into the free parameters of the fit and their covariance.
 * SolveOptimum solves every curve at x, gives each parameter a position in its curve's block or
 * among the shared ones, then builds the weighted Jacobian curve by curve under those same
 * positions and hands it to BlockCovariance. StandardError and Covariance look parameters up
 * through these positions and scale the result to physical units, so they need an Optimum that
 * SolveOptimum has filled.
 */
#include "analysis/fit_optimum.h"

#include <cmath>
#include <limits>

namespace fitengine {

namespace {

// The slot of each free τ and β of a curve.
std::vector<int> SlotsOf(const ScaledCurve& curve) {
    std::vector<int> slots;
    for (const Source& tau : curve.taus) {
        if (!tau.IsFixed()) {
            slots.push_back(tau.index);
        }
    }
    if (!curve.beta.IsFixed()) {
        slots.push_back(curve.beta.index);
    }
    return slots;
}

}  // namespace

// A slot enters a curve at most once, so its use count is the number of curves that have it. With
// a single curve even a shared name has one user and therefore an owner. Two curves that share
// tau1 but not tau2 give −1, 0, 1.
std::vector<int> SlotOwners(const Problem& problem) {
    std::vector<int> owners(problem.slots.size(), -1);
    std::vector<int> users(problem.slots.size(), 0);
    for (std::size_t d = 0; d < problem.curves.size(); ++d) {
        for (int slot : SlotsOf(problem.curves[d])) {
            const auto s = static_cast<std::size_t>(slot);
            owners[s] = static_cast<int>(d);
            ++users[s];
        }
    }
    for (std::size_t s = 0; s < owners.size(); ++s) {
        if (users[s] != 1) {
            owners[s] = -1;
        }
    }
    return owners;
}

double Optimum::StandardError(std::size_t p) const {
    const Parameter& parameter = parameters[p];
    const double v = covariance->At(parameter.position, parameter.position);
    // A variance that is negative or not finite has no usable square root, so the parameter counts
    // as undetermined.
    return std::isfinite(v) && v >= 0 ? std::sqrt(v) * parameter.unit
                                      : std::numeric_limits<double>::infinity();
}

double Optimum::Covariance(std::size_t r, std::size_t c) const {
    return covariance->At(parameters[r].position, parameters[c].position) * parameters[r].unit *
           parameters[c].unit;
}

Optimum SolveOptimum(const Problem& problem, const VectorXd& x) {
    Optimum optimum;
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        optimum.slotValues.push_back(
            std::exp(problem.slots[j].LogValue(x[static_cast<Eigen::Index>(j)])));
    }
    for (const ScaledCurve& curve : problem.curves) {
        optimum.solutions.push_back(SolveCurve(problem, curve, x));
        optimum.rss += optimum.solutions.back().residual.squaredNorm();
    }

    // Where each parameter sits in its block: a curve's free linear ones
    // first, then the slots it alone has; the shared slots by themselves.
    const std::vector<int> owners = SlotOwners(problem);
    std::vector<Eigen::Index> ownSlots(problem.curves.size(), 0);
    std::vector<BlockCovariance::Position> slotPositions;
    Eigen::Index sharedCount = 0;
    for (int owner : owners) {
        if (owner < 0) {
            slotPositions.push_back({-1, sharedCount++});
        } else {
            const auto d = static_cast<std::size_t>(owner);
            // Own slots follow the free linear parameters within the block: with c, A1 and A2
            // free, a curve's first own slot takes index 3.
            slotPositions.push_back({owner, problem.curves[d].freeLinear + ownSlots[d]++});
        }
    }

    const double amplitudeUnit = problem.AmplitudeUnit();
    for (std::size_t d = 0; d < problem.curves.size(); ++d) {
        const ScaledCurve& curve = problem.curves[d];
        const int di = static_cast<int>(d);
        optimum.linearParameters.emplace_back();
        const auto add = [&](int component, std::string name) {
            // This index must equal the column number BuildProblem gave the same parameter, hence
            // the same order here: offset first, then amplitudes. Centring only shifts the offset,
            // so its error needs no more than the amplitude unit.
            const auto index = static_cast<Eigen::Index>(optimum.linearParameters.back().size());
            optimum.linearParameters.back().push_back(optimum.parameters.size());
            optimum.parameters.push_back(
                {di, component, -1, amplitudeUnit, std::move(name), {di, index}});
        };
        if (!curve.offset.IsFixed()) {
            add(-1, std::string(kOffsetName));
        }
        for (int i = 0; i < problem.components; ++i) {
            if (!curve.amplitudes[static_cast<std::size_t>(i)].IsFixed()) {
                add(i, AmplitudeName(i));
            }
        }
    }
    for (std::size_t j = 0; j < problem.slots.size(); ++j) {
        const Slot& slot = problem.slots[j];
        optimum.slotParameters.push_back(optimum.parameters.size());
        optimum.parameters.push_back({-1, -1, static_cast<int>(j),
                                      slot.isBeta ? 1.0 : problem.timeScale, slot.name,
                                      slotPositions[j]});
    }

    // The Jacobian of the weighted model in scaled units (by τ' itself, not
    // its logarithm), a curve's rows at a time.
    optimum.covariance = std::make_shared<BlockCovariance>(sharedCount);
    for (std::size_t d = 0; d < problem.curves.size(); ++d) {
        const ScaledCurve& curve = problem.curves[d];
        const CurveSolution& solution = optimum.solutions[d];
        const Eigen::Index n = curve.u.size();
        // Left uninitialised because the steps below write every column, one per free linear
        // parameter and own slot. The shared part starts at zero instead, since a curve may not
        // use all the shared slots.
        MatrixXd own(n, curve.freeLinear + ownSlots[d]);
        MatrixXd shared = MatrixXd::Zero(n, sharedCount);
        if (!curve.offset.IsFixed()) {
            own.col(curve.offset.index) = curve.w;
        }
        for (int i = 0; i < problem.components; ++i) {
            const Source& a = curve.amplitudes[static_cast<std::size_t>(i)];
            if (!a.IsFixed()) {
                own.col(a.index) = curve.w.cwiseProduct(solution.decays.col(i));
            }
        }
        for (int slot : SlotsOf(curve)) {
            const BlockCovariance::Position& position =
                slotPositions[static_cast<std::size_t>(slot)];
            // By the value itself: d/dv = d/d(ln v) / v.
            const VectorXd column = ModelByLogSlot(curve, solution, slot) /
                                    optimum.slotValues[static_cast<std::size_t>(slot)];
            (position.block < 0 ? shared : own).col(position.index) = column;
        }
        // Blocks are added in curve order, because a position names its block by the curve's
        // index.
        optimum.covariance->AddBlock(own, shared);
    }
    // BuildProblem asks each curve for at least one point more than its free parameters, so this
    // is at least 1. Two curves of 50 points, each with its own c and A1 and with tau1 shared,
    // give 100 − 5 = 95.
    const int dof = problem.TotalPoints() - problem.FreeParameters();
    // s² = χ² / (n − p), weighted or not: with weights, the standard errors
    // are scaled by how well model and weights agree.
    optimum.covariance->Solve(optimum.rss / dof);
    return optimum;
}

}  // namespace fitengine
