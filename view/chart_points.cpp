/*
 * Copies a point only when both coordinates are finite, so a NaN in either one drops the pair.
 */
#include "view/chart_points.h"

#include <cmath>

std::vector<double> FinitePointPairs(const double* x, const double* y, int n) {
    std::vector<double> pairs;
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            pairs.push_back(x[i]);
            pairs.push_back(y[i]);
        }
    }
    return pairs;
}
