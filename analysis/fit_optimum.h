#pragma once
// What follows from the optimum of a fit (analysis/fit_problem.h): each
// curve's solution, the free parameters in the order the fit reports them
// (every curve's offset and amplitudes, then the τ and β), and their
// covariance s²·(JᵀJ)⁺ with s² = χ²/(n − p), taken block by block
// (analysis/fit_covariance.h): each curve's offset, amplitudes and the τ and
// β that curve alone has are its block's own, the τ and β that several
// curves share are shared.

#include <memory>
#include <vector>

#include "analysis/fit_covariance.h"
#include "analysis/fit_problem.h"

namespace fitengine {

// One free parameter of the whole fit: of a curve (linear) or a slot.
struct Parameter {
    int curve = -1;      // -1 for a slot
    int component = -1;  // -1 for the offset of a curve
    int slot = -1;
    double unit = 1.0;  // the physical size of one scaled unit
    std::string name;   // as the curve's fit names it
    BlockCovariance::Position position;
};

struct Optimum {
    std::vector<CurveSolution> solutions;
    std::vector<Parameter> parameters;
    // Per curve, the parameter of each of its free linear ones (by their
    // number); per slot, its parameter.
    std::vector<std::vector<std::size_t>> linearParameters;
    std::vector<std::size_t> slotParameters;
    std::shared_ptr<BlockCovariance> covariance;  // in scaled units
    double rss = 0.0;                             // weighted
    std::vector<double> slotValues;               // τ' or β of each slot

    // Parameter p's standard error in its unit; infinite when undetermined.
    double StandardError(std::size_t p) const;
    // The covariance of parameters r and c in their units.
    double Covariance(std::size_t r, std::size_t c) const;
};

Optimum SolveOptimum(const Problem& problem, const VectorXd& x);

// The curve that alone uses each slot; -1 for a slot several curves share.
std::vector<int> SlotOwners(const Problem& problem);

}  // namespace fitengine
