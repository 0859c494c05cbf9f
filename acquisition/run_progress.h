#pragma once
// The words of a run's progress in the status bar, and of how it ended.

#include <string>

#include "acquisition/link_loss.h"

inline constexpr const char* kCalibratingText = "Calibrating offset…";
inline constexpr const char* kCalibrationStoppedText =
    "Calibration stopped. The offset was not changed.";

// "Measuring average 4 of 10…" while average index (from 0) is measured.
std::string MeasuringText(int index, int averages);
// "Average 3 of 10 · next in 4 s" in the pause after averagesDone averages.
std::string WaitingText(int averagesDone, int averages, unsigned secondsLeft);
// "Stopped after 3 of 10 averages."
std::string StoppedText(int averagesDone, int averages);
// "Precise enough after 6 of 10 averages: τ1 = 512 ± 9 µs (1.8 %, target
// 2 %).": a run that ended once its figure was known well enough; figure is
// FigureProgressText's.
std::string PreciseText(int averagesDone, int averages, const std::string& figure);
// "All 10 averages done, not precise enough: τ1 = 530 ± 14 µs (2.6 %,
// target 2 %).": a run to stop when precise whose averages came first.
std::string AveragesDoneText(int averages, const std::string& figure);

// "The instrument stopped answering. … The run was stopped after 1 of 3
// averages.": a run that the sequence's failure ended.
std::string FailedRunText(int result, int averagesDone, int averages);
// The same with the failure in words.
std::string FailedRunText(const std::string& failure, int averagesDone, int averages);

// A span of time as a clock shows it: "0:12", "10:00", "1:02:03".
std::string ClockText(unsigned seconds);
// "average 2": where the loss interrupted a run.
std::string LossPlace(const LinkLoss& loss);
// "Instrument lost at step 4, average 2 (the bridge A800c6Jg was unplugged).
// Waiting for it to come back…": where says where (LossPlace, "step 4,
// average 2"), reason is the failure's message.
std::string InstrumentLostNote(const std::string& where, const std::string& reason);
// The same with the time it has been lost: "… Waiting for it to come back… 0:12".
std::string InstrumentLostText(const std::string& where, const std::string& reason,
                               unsigned secondsLost);
// "Instrument back after 0:06.": the loss's instrument is back.
std::string InstrumentBackText(const LinkLoss& loss);
// "The bridge A800c6Jg was unplugged. It did not come back within 10:00.":
// the failure of a run whose wait for its instrument ran out.
std::string NotBackText(const LinkLoss& loss);
// "… The offset was not changed.": a calibration whose sequence failed.
std::string FailedCalibrationText(int result);

// How a run or a calibration ended.
enum class RunEnd {
    Completed,
    Stopped,  // by a stop asked for before its work returned
    Failed,   // by a sequence that failed
    NoLink,   // the link did not open ("Can't connect to device" was shown)
    Precise,  // by itself, once its figure was known well enough
};

struct RunOutcome {
    RunEnd end = RunEnd::Completed;
    int averagesStored = 0;
    int averagesPlanned = 0;
    // For the user: StoppedText, FailedRunText, PreciseText, AveragesDoneText
    // (a run to stop when precise that completed), or the calibration's;
    // empty for another run that completed and for one whose link did not
    // open.
    std::string text;
};

// In the status bar's progress pane (acquisition/run_panes.h): the words and
// the averages stored of those planned; "" hides it.
void ShowRunProgress(const std::string& text, int averagesStored, int averagesPlanned);
// A failure as a message; any other end in the outcome pane.
void ShowRunOutcome(const RunOutcome& outcome);
// In the status bar's figure pane: the figure a run follows ("τ1 = 512 ± 9
// µs (1.8 %, target 2 %)"); "" empties it.
void ShowRunFigure(const std::string& text);
