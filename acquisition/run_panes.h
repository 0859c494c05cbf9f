#pragma once
// The status bar's panes in which a run shows how far it is and how it
// ended: whoever shows a run (the form view, wqdtool) writes them through
// the host (ShowRunProgress, ShowRunOutcome).

#include "framework/types.h"

// The run's progress: its words and a progress bar.
constexpr UINT ID_INDICATOR_PROGRESS = 32802;
// The outcome of the last run or calibration ("Stopped after 3 of 10
// averages."), kept until the next one starts.
constexpr UINT ID_INDICATOR_OUTCOME = 32803;
