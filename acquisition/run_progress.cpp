#include "acquisition/run_progress.h"

#include <cstdio>

#include "acquisition/run_panes.h"
#include "device/sequence_exchange.h"
#include "framework/host.h"

std::string MeasuringText(int index, int averages) {
    return "Measuring average " + std::to_string(index + 1) + " of " + std::to_string(averages) +
           "…";
}

std::string WaitingText(int averagesDone, int averages, unsigned secondsLeft) {
    return "Average " + std::to_string(averagesDone) + " of " + std::to_string(averages) +
           " · next in " + std::to_string(secondsLeft) + " s";
}

std::string StoppedText(int averagesDone, int averages) {
    return "Stopped after " + std::to_string(averagesDone) + " of " + std::to_string(averages) +
           " averages.";
}

std::string PreciseText(int averagesDone, int averages, const std::string& figure) {
    return "Precise enough after " + std::to_string(averagesDone) + " of " +
           std::to_string(averages) + " averages: " + figure + ".";
}

std::string AveragesDoneText(int averages, const std::string& figure) {
    return "All " + std::to_string(averages) + " averages done, not precise enough: " + figure +
           ".";
}

std::string FailedRunText(int result, int averagesDone, int averages) {
    return FailedRunText(SequenceFailureText(result), averagesDone, averages);
}

std::string FailedRunText(const std::string& failure, int averagesDone, int averages) {
    return failure + " The run was stopped after " + std::to_string(averagesDone) + " of " +
           std::to_string(averages) + " averages.";
}

std::string ClockText(unsigned seconds) {
    constexpr unsigned kMinute = 60;
    constexpr unsigned kHour = 60 * kMinute;
    char text[32];
    if (seconds >= kHour) {
        std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / kHour, seconds % kHour / kMinute,
                      seconds % kMinute);
    } else {
        std::snprintf(text, sizeof text, "%u:%02u", seconds / kMinute, seconds % kMinute);
    }
    return text;
}

namespace {

// The reason within a sentence: its first sentence without the full stop,
// "The bridge …" as "the bridge …".
std::string ReasonPhrase(const std::string& reason) {
    std::string phrase = reason.substr(0, reason.find(". "));
    if (!phrase.empty() && phrase.back() == '.') {
        phrase.pop_back();
    }
    if (phrase.starts_with("The ")) {
        phrase[0] = 't';
    }
    return phrase;
}

unsigned WholeSeconds(std::uint64_t ms) {
    constexpr std::uint64_t kMsPerSecond = 1000;
    return static_cast<unsigned>((ms + kMsPerSecond / 2) / kMsPerSecond);
}

}  // namespace

std::string LossPlace(const LinkLoss& loss) {
    return "average " + std::to_string(loss.average + 1);
}

std::string InstrumentLostNote(const std::string& where, const std::string& reason) {
    return "Instrument lost at " + where + " (" + ReasonPhrase(reason) +
           "). Waiting for it to come back…";
}

std::string InstrumentLostText(const std::string& where, const std::string& reason,
                               unsigned secondsLost) {
    return InstrumentLostNote(where, reason) + " " + ClockText(secondsLost);
}

std::string InstrumentBackText(const LinkLoss& loss) {
    return "Instrument back after " + ClockText(WholeSeconds(loss.backMs - loss.lostMs)) + ".";
}

std::string NotBackText(const LinkLoss& loss) {
    return loss.reason + " It did not come back within " +
           ClockText(WholeSeconds(loss.giveUpMs - loss.lostMs)) + ".";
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
        AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, outcome.text);
    }
}

void ShowRunFigure(const std::string& text) {
    AfxHost().SetStatusPaneText(ID_INDICATOR_FIGURE, text);
}
