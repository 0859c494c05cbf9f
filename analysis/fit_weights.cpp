/*
 * Estimates the standard error of the running average at each point in two passes: first the
 * variance of the completed averages point by point, then a moving mean of those variances. Sums
 * are taken in units of the largest finite value and scaled back at the end.
 */
#include "analysis/fit_weights.h"

#include <algorithm>
#include <cmath>

#include "record/wqddoc.h"

int WeightAverages(const CWQDDoc& doc) {
    return std::clamp(doc.m_nAveragesDone, 0, kMaxCurves);
}

std::vector<double> AverageStandardErrors(const CWQDDoc& doc) {
    const int n = std::clamp(doc.m_nPoints, 0, kMaxPoints);
    const int averages = WeightAverages(doc);
    if (averages < 2) {
        return {};
    }
    // In units of the largest value, so that squares neither overflow nor
    // vanish whatever the data's scale.
    double largest = 0.0;
    for (int r = 0; r < averages; ++r) {
        for (int i = 0; i < n; ++i) {
            if (std::isfinite(doc.m_dCurve[r][i])) {
                largest = std::max(largest, std::abs(doc.m_dCurve[r][i]));
            }
        }
    }
    // A record of zeros, or one without a finite value, gets 1 here so that nothing is divided by
    // zero.
    const double unit = largest > 0 ? largest : 1.0;
    std::vector<double> variance(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Averages that agree have no spread at all, not the rounding of
        // their mean.
        bool agree = true;
        double mean = 0.0;
        for (int r = 0; r < averages; ++r) {
            agree = agree && doc.m_dCurve[r][i] == doc.m_dCurve[0][i];
            mean += doc.m_dCurve[r][i] / unit;
        }
        mean /= averages;
        double sum = 0.0;
        for (int r = 0; r < averages && !agree; ++r) {
            const double d = doc.m_dCurve[r][i] / unit - mean;
            sum += d * d;
        }
        variance[static_cast<std::size_t>(i)] = sum / (averages - 1);
    }
    // Each point brings averages - 1 degrees of freedom: 3 averages give (20 + 1) / 2 = 10 points,
    // and half = 5 then takes 11, the point itself included.
    const int window = (kPooledDegrees + averages - 2) / (averages - 1);  // points, rounded up
    const int half = window / 2;
    std::vector<double> errors(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int first = std::max(0, i - half);
        const int last = std::min(n - 1, i + half);
        double pooled = 0.0;
        for (int j = first; j <= last; ++j) {
            pooled += variance[static_cast<std::size_t>(j)];
        }
        // Divided by the points really taken, since the window is cut short at both ends of the
        // record.
        pooled /= last - first + 1;
        errors[static_cast<std::size_t>(i)] = std::sqrt(pooled / averages) * unit;
    }
    return errors;
}
