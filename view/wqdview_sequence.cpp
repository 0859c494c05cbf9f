// One measurement sequence of the window: its settings taken from the form,
// the options and the document, measured as a run measures it
// (acquisition/), and the traces a sequence leaves in the window and the
// document.

#include <algorithm>

#include "acquisition/run_acquisition.h"
#include "view/wqdview.h"

SequenceSettings CWQDView::SequenceSettingsFor(int nActinicAmplitude) const {
    const CWQDDoc& doc = *GetDocument();
    SequenceSettings settings;
    settings.actinicAmplitude = nActinicAmplitude;
    settings.actinicDuration = m_nActinicDuration;
    settings.probeAmplitude = m_nProbeAmplitude;
    settings.probeDuration = m_nProbeDuration;
    settings.pulses = m_nPulses;
    settings.separationMin = m_nSeparationMin;
    settings.separationMax = m_nSeparationMax;
    settings.scope =
        m_nMode > ModeBackground ? static_cast<ScopeChannel>(m_nMode - 1) : ScopeChannel::None;
    settings.rateIndex = m_nRateIndex;
    settings.extTrigger = m_bExtTrigger != 0;
    settings.fallingEdge = m_bFallingEdge != 0;
    settings.pulseHeight = m_bPulseHeight != 0;
    settings.deviceRevision = m_nDeviceRevision;
    settings.adcSampleLock = doc.m_bAdcSampleLock;
    settings.adcLockDuration = doc.m_nProbeDuration;
    settings.adcTime = doc.m_dAdcTime;
    settings.integrationGain = doc.m_nIntegrationGain;
    settings.preampGain = doc.m_nPreampGain;
    settings.offset = doc.m_dOffset;
    settings.scale = doc.m_dScale;
    settings.invertSamples = m_nMode == ModeScopePreamp;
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
