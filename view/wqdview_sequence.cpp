// One measurement sequence of the window: its settings taken from the form,
// the options and the document, measured as a run measures it
// (acquisition/), and the traces a sequence leaves in the window and the
// document.

#include <algorithm>

#include "acquisition/run_acquisition.h"
#include "view/wqdview.h"

RunOptions CWQDView::WindowRunOptions() const {
    return {m_nMode, m_nRateIndex, m_bExtTrigger != 0, m_bFallingEdge != 0, m_bPulseHeight != 0};
}

SequenceSettings CWQDView::SequenceSettingsFor(int nActinicAmplitude) const {
    const CWQDDoc& doc = *GetDocument();
    RunValues values = WindowRunValues();
    values.m_nActinicAmplitude = nActinicAmplitude;
    SequenceSettings settings = RunSequenceSettings(values, WindowRunOptions(), m_nDeviceRevision);
    // The A/D sample locks to the record's probing duration, and the scope's
    // time axis has the record's points.
    settings.adcLockDuration = doc.m_nProbeDuration;
    settings.scopePoints = doc.m_nPoints;
    return settings;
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
    const SequenceOutcome outcome =
        MeasureSequence(port, SequenceSettingsFor(nActinicAmplitude), reports);
    WriteTimeAxis(outcome.plan, GetDocument()->m_dTime);
    if (outcome.result != kSequenceOk) {
        return outcome.result;
    }
    std::copy(outcome.readout.values.begin(), outcome.readout.values.end(), pValues);
    *pMin = outcome.readout.minimum;
    *pMax = outcome.readout.maximum;
    return kSequenceOk;
}
