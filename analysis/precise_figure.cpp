/*
 * Gets one figure and its standard error, either from a fit's parameter or from the running
 * average at a given time. TargetFitJob sets up the fit that FigureOfFit can later read the figure
 * from, while FigureOfAverages needs no fit.
 */
#include "analysis/precise_figure.h"

#include <algorithm>
#include <cmath>

#include "analysis/fit_weights.h"
#include "record/wqddoc.h"

DocumentFitJob TargetFitJob(const PrecisionTarget& target) {
    DocumentFitJob job;
    job.request.components = target.components;
    if (target.figure == PreciseFigure::Beta) {
        job.request.model = FitModel::Stretched;
        // Replaces the target's own count.
        job.request.components = 1;
    }
    return job;
}

std::optional<FigureValue> FigureOfFit(const ExpFit& fit, const PrecisionTarget& target) {
    const FitValue* parameter = nullptr;
    if (target.figure == PreciseFigure::Beta && fit.model == FitModel::Stretched) {
        parameter = &fit.beta;
    } else if (target.figure == PreciseFigure::Tau && target.tau >= 1 &&
               target.tau <= static_cast<int>(fit.components.size())) {
        // target.tau counts from 1, so 2 reads components[1].
        parameter = &fit.components[static_cast<std::size_t>(target.tau - 1)].tau;
    }
    // A held parameter was not estimated from the data, so it has no precision to report.
    if (!parameter || parameter->fixed) {
        return std::nullopt;
    }
    return FigureValue{parameter->value, parameter->standardError};
}

std::optional<FigureValue> FigureOfFit(const DocumentFitResult& result,
                                       const PrecisionTarget& target) {
    if (!result.outcome || !result.outcome->Ok()) {
        return std::nullopt;
    }
    return FigureOfFit(result.outcome->fit, target);
}

std::optional<FigureValue> FigureOfAverages(const CWQDDoc& doc, const PrecisionTarget& target) {
    const std::vector<double> errors = AverageStandardErrors(doc);
    const int points = std::clamp(doc.m_nPoints, 0, kMaxPoints);
    int nearest = -1;
    for (int i = 0; i < points; ++i) {
        // The comparison is strict, so of two points equally near the earlier wins: with times 1
        // and 3 and a target of 2, the point at 1 stays.
        if (std::isfinite(doc.m_dTime[i]) &&
            (nearest < 0 || std::abs(doc.m_dTime[i] - target.timeUs) <
                                std::abs(doc.m_dTime[nearest] - target.timeUs))) {
            nearest = i;
        }
    }
    // The errors are empty with fewer than two averages, so this also guards the index below.
    if (nearest < 0 || errors.empty()) {
        return std::nullopt;
    }
    return FigureValue{doc.m_dAverage[nearest], errors[static_cast<std::size_t>(nearest)]};
}
