/*
 * Builds the sentences that a run or calibration shows and passes them to the host: progress goes
 * to one status bar pane, the ending to a message or a second pane.
 */
#include "acquisition/run_progress.h"

#include "acquisition/run_panes.h"
#include "device/sequence_exchange.h"
#include "framework/host.h"

std::string MeasuringText(int index, int averages) {
    return "Measuring average " + std::to_string(index + 1) + " of " + std::to_string(averages) +
           "…";
}

// averagesDone is already a count, so unlike the index in MeasuringText it is printed without
// adding 1.
std::string WaitingText(int averagesDone, int averages, unsigned secondsLeft) {
    return "Average " + std::to_string(averagesDone) + " of " + std::to_string(averages) +
           " · next in " + std::to_string(secondsLeft) + " s";
}

std::string StoppedText(int averagesDone, int averages) {
    return "Stopped after " + std::to_string(averagesDone) + " of " + std::to_string(averages) +
           " averages.";
}

std::string FailedRunText(int result, int averagesDone, int averages) {
    return SequenceFailureText(result) + " The run was stopped after " +
           std::to_string(averagesDone) + " of " + std::to_string(averages) + " averages.";
}

std::string FailedCalibrationText(int result) {
    return SequenceFailureText(result) + " The offset was not changed.";
}

void ShowRunProgress(const std::string& text, int averagesStored, int averagesPlanned) {
    AfxHost().SetStatusPaneProgress(ID_INDICATOR_PROGRESS, text, averagesStored, averagesPlanned);
}

void ShowRunOutcome(const RunOutcome& outcome) {
    if (outcome.end == RunEnd::Failed) {
        AfxMessageBox(outcome.text);
    } else {
        // By RunOutcome's rule the text is empty for Completed and NoLink, so those ends replace
        // the previous outcome with nothing; a failure leaves the pane as it was.
        AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, outcome.text);
    }
}
