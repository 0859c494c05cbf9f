/*
 * Both functions plan the step's sequence for the same fixed revision; one keeps its time axis,
 * the other its train's length.
 */
#include "series/step_run_plan.h"

#include <algorithm>

#include "record/wqddoc.h"

std::vector<double> StepTimeAxis(const StepSettings& settings, const RunOptions& options) {
    const SequencePlan plan =
        PlanSequence(RunSequenceSettings(settings, options, kRevisionKeepingSeparations));
    std::vector<double> axis = plan.timeAxis;
    const auto points = static_cast<std::size_t>(std::max(0, RunPointCount(settings, options)));
    // The smallest count wins. A negative point count becomes 0 before the cast, which would turn
    // it into a huge one.
    axis.resize(std::min({axis.size(), points, static_cast<std::size_t>(kMaxPoints)}));
    return axis;
}

double StepTrainSeconds(const StepSettings& settings, const RunOptions& options) {
    return PlanSequence(RunSequenceSettings(settings, options, kRevisionKeepingSeparations))
               .trainUs /
           1e6;
}
