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
