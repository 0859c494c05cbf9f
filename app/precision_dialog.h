#pragma once
// Measurement › Stop when precise…: the figure a measurement window's runs
// follow in the status bar, and whether it ends them once it is known well
// enough. The figure is τ1, τ2, τ3 or β of the window's live fit (the fit
// panel's fit as it was last taken), or the running average at the point
// nearest a time; the target is its standard error as a percentage of its
// value. A run takes at least 3 averages and at most the form's.

#include <optional>

#include "analysis/live_fit.h"
#include "record/precision_target.h"

class QWidget;

struct PrecisionChoice {
    PrecisionTarget target;
    bool stopWhenPrecise = false;
};

// "1 exponential", "2 exponentials", "a stretched exponential", "1 to 3
// exponentials as the data choose", or the fits of each average: the live
// fit a figure of a fit comes from.
std::string LiveFitWords(const DocumentFitJob& liveFit);
// Empty when the live fit has the target's figure, else why not ("The live
// fit, 1 exponential, has no τ2.").
std::string CheckFigureOfLiveFit(const PrecisionTarget& target, const DocumentFitJob& liveFit);

// Shows current; the choice on OK (its target checked), nothing on Cancel.
std::optional<PrecisionChoice> AskPrecision(QWidget* parent, const PrecisionChoice& current,
                                            const DocumentFitJob& liveFit);
