#pragma once
// The starts of the fit's optimiser: a search over a grid of τ (and β)
// values in which the linear parameters of every set are solved exactly
// through the Gram matrix of the grid's decays, computed once per curve.

#include <vector>

#include "analysis/fit_problem.h"

namespace fitengine {

// At most count sets of the grid as the optimiser's variables, the best
// first, each differing from the ones before by more than one grid step in
// some τ or in β (neighbours on the grid lead to the same optimum). The free
// τ without bounds of their own take increasing values; a τ with bounds has
// a grid within them. Without free τ or β, one empty set.
std::vector<VectorXd> GridStarts(const Problem& problem, int count);

}  // namespace fitengine
