// "Calibrate offset": one sequence with neither actinic nor probing flash,
// with the calibration neutralised, whose mean becomes the document's offset.
// It runs on the worker thread like a measurement and can be stopped; its
// time axis goes to a scratch buffer, never to the document's.

#include <span>

#include "framework/host.h"
#include "view/form_ids.h"
#include "view/run_progress.h"
#include "view/wqdview.h"

namespace {

// The offset that makes the sequence's values read zero: the sequence's own
// sign rule reversed the preamplifier's samples; undo it so that every mode
// stores the mean level 1 - r / 65536.
double OffsetOf(std::span<const double> values, bool scopePreamp) {
    double sum = 0.0;
    for (double value : values) {
        sum += value;
    }
    const double sign = scopePreamp ? 1.0 : -1.0;
    return -sum / static_cast<double>(values.size()) * sign;
}

}  // namespace

void CWQDView::OnCalibrateOffset() {
    // The form's values are used as they stand; one that failed validation
    // at the last Start must not reach the sequence.
    if (AnyRunInProgress() || !FormValuesWithinLimits()) {
        return;
    }
    SequenceSettings settings = SequenceSettingsFor(0);
    settings.probeAmplitude = 0;
    settings.offset = 0.0;
    settings.scale = 1.0;
    const bool scopePreamp = m_nMode == ModeScopePreamp;
    const int pulses = m_nPulses;
    RunReports reports = PostedReports();
    m_run.Start(
        [this, settings, reports, scopePreamp, pulses](CUsbPort& link, std::stop_token stop) {
            int result = kSequenceStopped;
            if (WaitForInstrument(link, stop)) {
                const SequenceOutcome outcome = MeasureSequence(link, settings, reports);
                result = outcome.result;
                if (result == kSequenceOk) {
                    const double offset = OffsetOf(
                        std::span(outcome.readout.values).first(static_cast<std::size_t>(pulses)),
                        scopePreamp);
                    m_run.Post([this, offset] { GetDocument()->m_dOffset = offset; });
                }
            }
            return result;
        },
        [this](std::optional<int> result) { FinishCalibration(result); });
    AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, "");
    AfxHost().SetStatusPaneProgress(ID_INDICATOR_PROGRESS, kCalibratingText, 0, 0);
    UpdateRunControls();
}

void CWQDView::FinishCalibration(std::optional<int> result) {
    AfxHost().SetStatusPaneProgress(ID_INDICATOR_PROGRESS, "", 0, 0);
    UpdateRunControls();
    if (m_run.StopWasRequested()) {
        AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, kCalibrationStoppedText);
    } else if (result && *result != kSequenceOk) {
        AfxMessageBox(SequenceFailureText(*result) + " The offset was not changed.");
    }
}
