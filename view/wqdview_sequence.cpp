// One measurement sequence of the window: the sequence of the window's run
// plan, measured as a run measures it (acquisition/), and the traces a
// sequence leaves in the window and the document.

#include <algorithm>

#include "acquisition/run_acquisition.h"
#include "view/wqdview.h"

RunOptions CWQDView::WindowRunOptions() const {
    return {m_nMode, m_nRateIndex, m_bExtTrigger != 0, m_bFallingEdge != 0, m_bPulseHeight != 0};
}

void CWQDView::TakeSequenceTraces(int deviceRevision, int separationMin) {
    m_nDeviceRevision = deviceRevision;
    m_nSeparationMin = separationMin;
}

int CWQDView::RunSequence(CUsbPort& port, int nActinicAmplitude, double* pValues, double* pMin,
                          double* pMax) {
    RunReports reports;
    reports.sequenceDone = [this](const SequenceOutcome& outcome) {
        TakeSequenceTraces(outcome.deviceRevision, outcome.plan.separationMin);
    };
    SequenceSettings settings = PlanRun().settings;
    settings.actinicAmplitude = nActinicAmplitude;
    const SequenceOutcome outcome = MeasureSequence(port, settings, reports);
    WriteTimeAxis(outcome.plan, GetDocument()->m_dTime);
    if (outcome.result != kSequenceOk) {
        return outcome.result;
    }
    std::copy(outcome.readout.values.begin(), outcome.readout.values.end(), pValues);
    *pMin = outcome.readout.minimum;
    *pMax = outcome.readout.maximum;
    return kSequenceOk;
}
