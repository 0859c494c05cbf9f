#pragma once
// The figure of a run's target (record/precision_target.h), measured: τk or
// β of a fit, or the running average at the point nearest a time with its
// standard error of the mean. That standard error is the one the fit's
// weights take (analysis/fit_weights.h): the spread of the averages, pooled
// with the neighbouring points, over the square root of their number.

#include <optional>

#include "analysis/live_fit.h"
#include "record/precision_target.h"

// The live fit that a target's τ or β comes from when nobody chose another:
// its exponentials (a stretched exponential for β) over all points, weighed
// automatically.
DocumentFitJob TargetFitJob(const PrecisionTarget& target);

// τk or β of fit with its standard error; nothing when the fit has no such
// parameter or holds it (a held value has no standard error).
std::optional<FigureValue> FigureOfFit(const ExpFit& fit, const PrecisionTarget& target);
// The same of a live fit's outcome: nothing without a fit of the running average.
std::optional<FigureValue> FigureOfFit(const DocumentFitResult& result,
                                       const PrecisionTarget& target);
// The running average at the point whose time lies nearest target.timeUs,
// with the standard error of the mean there; nothing with fewer than two
// averages or without points.
std::optional<FigureValue> FigureOfAverages(const CWQDDoc& doc, const PrecisionTarget& target);
