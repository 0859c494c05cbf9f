#pragma once
// A step's settings and the series' options as the run measures them: the
// sequence it programs, the points it keeps and the plan of its averages.

#include <vector>

#include "acquisition/run_acquisition.h"
#include "device/sequence_protocol.h"
#include "series/series_plan.h"
#include "series/step_settings.h"

// The revision of the instrument whose first separation is taken as set;
// the time axes a plan is checked against assume it.
inline constexpr int kRevisionKeepingSeparations = 1;

// The sequence of a step, on an instrument of that revision (-1 unknown).
SequenceSettings StepSequenceSettings(const StepSettings& settings, const RunOptions& options,
                                      int deviceRevision);
// The points a run of the step keeps: 250 in a scope mode, half the pulses
// with pulse heights, else the pulses.
int StepPointCount(const StepSettings& settings, const RunOptions& options);
// The averages of a step as the run takes them.
RunPlan StepRunPlan(const StepSettings& settings, const RunOptions& options, int deviceRevision);
// The times of the points a step keeps, as its sequence writes them.
std::vector<double> StepTimeAxis(const StepSettings& settings, const RunOptions& options);
// How long one sequence of the step keeps the instrument busy: its pulse
// train, in seconds.
double StepTrainSeconds(const StepSettings& settings, const RunOptions& options);
