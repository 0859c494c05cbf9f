#pragma once
// The words of a run's progress in the status bar, and of how it ended.

#include <string>

inline constexpr const char* kCalibratingText = "Calibrating offset…";
inline constexpr const char* kCalibrationStoppedText =
    "Calibration stopped. The offset was not changed.";

// "Measuring average 4 of 10…" while average index (from 0) is measured.
std::string MeasuringText(int index, int averages);
// "Average 3 of 10 · next in 4 s" in the pause after averagesDone averages.
std::string WaitingText(int averagesDone, int averages, unsigned secondsLeft);
// "Stopped after 3 of 10 averages."
std::string StoppedText(int averagesDone, int averages);

// "The instrument stopped answering. … The run was stopped after 1 of 3
// averages.": a run that the sequence's failure ended.
std::string FailedRunText(int result, int averagesDone, int averages);
// "… The offset was not changed.": a calibration whose sequence failed.
std::string FailedCalibrationText(int result);

// How a run or a calibration ended.
enum class RunEnd {
    Completed,
    Stopped,  // by a stop asked for before its work returned
    Failed,   // by a sequence that failed
    NoLink,   // the link did not open ("Can't connect to device" was shown)
};

struct RunOutcome {
    RunEnd end = RunEnd::Completed;
    int averagesStored = 0;
    int averagesPlanned = 0;
    // For the user: StoppedText, FailedRunText, or the calibration's; empty
    // for a run that completed and for one whose link did not open.
    std::string text;
};

// In the status bar's progress pane (acquisition/run_panes.h): the words and
// the averages stored of those planned; "" hides it.
void ShowRunProgress(const std::string& text, int averagesStored, int averagesPlanned);
// A failure as a message; any other end in the outcome pane.
void ShowRunOutcome(const RunOutcome& outcome);
