// "Calibrate offset": one sequence with neither actinic nor probing flash,
// with the calibration neutralised, whose mean becomes the document's offset.
// It runs into the document on the worker thread like a measurement
// (DocumentRun) and can be stopped; its time axis goes to a scratch buffer,
// never to the document's.

#include "acquisition/offset_calibration.h"
#include "framework/host.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

void CWQDView::OnCalibrateOffset() {
    // The form's values are used as they stand; one that failed validation
    // at the last Start must not reach the sequence.
    if (AnyRunInProgress() || !FormValuesWithinLimits()) {
        return;
    }
    AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, "");
    m_run.StartCalibration(*GetDocument(), OffsetCalibrationPlan(PlanRun()));
    UpdateRunControls();
}
