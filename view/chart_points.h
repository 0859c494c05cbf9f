#pragma once
// The points of a curve that a chart can draw: those whose x and y are both
// finite numbers.

#include <vector>

// The points i < n with finite x[i] and y[i], interleaved as x0, y0, x1, y1,
// ...: a curve for CPlot::AddCurve with both strides 2.
std::vector<double> FinitePointPairs(const double* x, const double* y, int n);
