// "Calibrate offset": one sequence with neither actinic nor probing flash,
// with the calibration neutralised, whose mean becomes the document's offset.
// It runs on the worker thread like a measurement (acquisition/) and can be
// stopped; its time axis goes to a scratch buffer, never to the document's.

#include "acquisition/offset_calibration.h"
#include "acquisition/run_progress.h"
#include "framework/host.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

void CWQDView::OnCalibrateOffset() {
    // The form's values are used as they stand; one that failed validation
    // at the last Start must not reach the sequence.
    if (AnyRunInProgress() || !FormValuesWithinLimits()) {
        return;
    }
    const RunPlan plan = OffsetCalibrationPlan(PlanRun());
    RunReports reports = PostedReports();
    reports.offsetMeasured = [this](double offset) {
        m_run.Post([this, offset] { GetDocument()->m_dOffset = offset; });
    };
    m_run.Start(
        plan.device,
        [plan, reports](CUsbPort& link, std::stop_token stop) {
            return CalibrateOffset(link, plan, stop, reports);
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
        AfxMessageBox(FailedCalibrationText(*result));
    }
}
