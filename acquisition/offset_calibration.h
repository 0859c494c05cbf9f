#pragma once
// The worker's side of "Calibrate offset": one sequence with neither actinic
// nor probing flash, with the calibration neutralised (offset 0, scale 1),
// whose mean level becomes the record's offset. Like a run, it reads nothing
// of the window or the document: the plan carries what it needs.

#include <span>
#include <stop_token>

#include "acquisition/run_acquisition.h"

// The plan of a calibration with the settings of a run's plan: its sequence
// without flashes and with the calibration neutralised.
RunPlan OffsetCalibrationPlan(RunPlan plan);

// Waits for the instrument, runs the plan's sequence and hands the mean level
// of its first plan.pulses values to reports.offsetMeasured. Returns
// kSequenceOk, or the result of the sequence that failed or was stopped
// (kSequenceStopped also for a stop while waiting).
int CalibrateOffset(CUsbPort& port, const RunPlan& plan, const std::stop_token& stop,
                    const RunReports& reports);

// The offset that makes values read zero. The sequence reversed the sign of
// inverted samples (the preamplifier's); that is undone, so that every mode
// gives the mean level 1 - r / 65536.
double OffsetOf(std::span<const double> values, bool invertedSamples);
