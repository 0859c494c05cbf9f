#pragma once
// A step's settings and the series' options as the run measures them: the
// time axis of the points it keeps and how long its train lasts. Its plan is
// the one any run makes (MakeRunPlan).

#include <vector>

#include "acquisition/run_values.h"
#include "series/step_settings.h"

// The revision of the instrument whose first separation is taken as set;
// the time axes a plan is checked against assume it.
inline constexpr int kRevisionKeepingSeparations = 1;

// The times of the points a step keeps, as its sequence writes them.
std::vector<double> StepTimeAxis(const StepSettings& settings, const RunOptions& options);
// How long one sequence of the step keeps the instrument busy: its pulse
// train, in seconds.
double StepTrainSeconds(const StepSettings& settings, const RunOptions& options);
