// "Calibrate offset": one sequence with neither actinic nor probing flash,
// with the calibration neutralised, whose mean becomes the document's offset.

#include "framework/host.h"
#include "view/instrument_link.h"
#include "view/wqdview.h"

void CWQDView::OnCalibrateOffset() {
    // The form's values are used as they stand; one that failed validation
    // at the last Start must not reach the sequence.
    if (!FormValuesWithinLimits()) {
        return;
    }
    CUsbPort port;
    if (!OpenInstrumentLink(port)) {
        AfxMessageBox(CantConnectText());
        return;
    }
    CWQDDoc* pDoc = GetDocument();
    const int probeAmplitude = m_nProbeAmplitude;
    const double scale = pDoc->m_dScale;
    const double offset = pDoc->m_dOffset;

    pDoc->m_dScale = 1.0;
    m_nProbeAmplitude = 0;
    pDoc->m_dOffset = 0.0;
    double data[kMaxPoints] = {};
    double minimum = 0.0;
    double maximum = 0.0;
    const int result = RunSequence(port, 0, data, &minimum, &maximum);

    if (result == kSequenceOk) {
        // The sequence's own sign rule reversed the preamplifier's samples;
        // undo it so that every mode stores the mean level 1 - r / 65536.
        const int n = m_nPulses;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += data[i];
        }
        const double sign = m_nMode == ModeScopePreamp ? 1.0 : -1.0;
        pDoc->m_dOffset = -sum / n * sign;
    } else {
        pDoc->m_dOffset = offset;
    }
    pDoc->m_dScale = scale;
    m_nProbeAmplitude = probeAmplitude;
    port.Close();

    if (result != kSequenceOk) {
        AfxMessageBox(SequenceFailureText(result) + " The offset was not changed.");
    }
}
