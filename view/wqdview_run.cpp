// The Start button: a measurement run of the form's number of averages, one
// sequence per average (two with background compensation), the running
// average, a repaint after each average and the repetition period between
// averages.

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/clock.h"
#include "framework/host.h"
#include "view/instrument_link.h"
#include "view/wqdview.h"

namespace {

constexpr const char* kMsgAdcAfterReset =
    "WARNING: A/D conversion will occur after integration reset.";
// Points a scope-mode run keeps, whatever the pulse count.
constexpr int kScopePoints = 250;

std::string StoppedRunText(int result, int averagesDone, int averages) {
    return SequenceFailureText(result) + " The run was stopped after " +
           std::to_string(averagesDone) + " of " + std::to_string(averages) + " averages.";
}

// The record after a failed run: m_nAveragesDone counts the completed rows
// and m_dAverage is their mean; the row of the failed average was not
// written. A run that completed no average leaves no data.
void KeepCompletedAverages(CWQDDoc& doc) {
    if (doc.m_nAveragesDone == 0) {
        doc.m_nPoints = 0;
    }
}

}  // namespace

int CWQDView::RunPointCount() const {
    if (m_nMode > ModeBackground) {
        return kScopePoints;
    }
    return m_bPulseHeight ? m_nPulses / 2 : m_nPulses;
}

void CWQDView::OnStart() {
    if (!UpdateData(true)) {
        Invalidate(true);
        return;
    }
    CWQDDoc* pDoc = GetDocument();
    CopyFormToDocument(*pDoc);
    pDoc->m_nPoints = RunPointCount();
    pDoc->m_nMode = m_nMode;

    if (!pDoc->m_bAdcSampleLock && static_cast<double>(pDoc->m_nProbeDuration) < pDoc->m_dAdcTime) {
        AfxMessageBox(kMsgAdcAfterReset);
    }

    AfxHost().BeginWaitCursor();
    CUsbPort port;
    if (!OpenInstrumentLink(port)) {
        AfxHost().EndWaitCursor();
        AfxMessageBox(CantConnectText());
        return;
    }
    pDoc->SetModifiedFlag(true);
    // The first average replaces every point the run keeps, also the scope
    // points beyond the pulse count (0 x an old infinite value would not).
    std::fill_n(pDoc->m_dAverage, std::max(m_nPulses, pDoc->m_nPoints), 0.0);

    const int result = TakeAverages(port, *pDoc);

    port.Close();
    AfxHost().EndWaitCursor();
    if (result != kSequenceOk) {
        KeepCompletedAverages(*pDoc);
        AfxMessageBox(StoppedRunText(result, pDoc->m_nAveragesDone, m_nAverages));
    }
    pDoc->UpdateAllViews(this, 0);
    Invalidate(true);
}

int CWQDView::TakeAverages(CUsbPort& port, CWQDDoc& doc) {
    double pauseMs = 0.0;
    for (doc.m_nAveragesDone = 0; doc.m_nAveragesDone < m_nAverages;) {
        const int k = doc.m_nAveragesDone;
        if (pauseMs > 0) {
            AfxClock().SleepMs(static_cast<unsigned>(pauseMs));
        }
        const std::uint64_t start = AfxClock().NowMs();

        if (const int result = MeasureAverage(port, doc, k); result != kSequenceOk) {
            return result;
        }
        for (int i = 0; i < doc.m_nPoints; ++i) {
            doc.m_dAverage[i] = (k * doc.m_dAverage[i] + doc.m_dCurve[k][i]) / (k + 1);
        }
        // The drawing sees m_nAveragesDone == k: the rows before this one and
        // the average that already includes it.
        Invalidate(true);
        UpdateWindow();

        // The repetition period counts from the start of this average's
        // sequences; what they and the repaint took is not waited again.
        const double elapsedS = static_cast<double>(AfxClock().NowMs() - start) / 1000.0;
        pauseMs = (m_nRepetition - elapsedS) * 1000.0;
        doc.m_nAveragesDone = k + 1;
    }
    return kSequenceOk;
}

int CWQDView::MeasureAverage(CUsbPort& port, CWQDDoc& doc, int k) {
    double* row = doc.m_dCurve[k];
    if (m_nMode != ModeBackground) {
        return RunSequence(port, m_nActinicAmplitude, row, &doc.m_dSignalMin, &doc.m_dSignalMax);
    }
    // Background compensation: the same sequence without actinic flash first;
    // the measured curve is divided by it (its range is that of the undivided
    // curve). A zero background sample gives an infinite or undefined ratio.
    double background[kMaxPoints] = {};
    int result = RunSequence(port, 0, background, &doc.m_dBackgroundMin, &doc.m_dBackgroundMax);
    if (result == kSequenceOk) {
        result = RunSequence(port, m_nActinicAmplitude, row, &doc.m_dSignalMin, &doc.m_dSignalMax);
    }
    if (result != kSequenceOk) {
        return result;
    }
    for (int i = 0; i < m_nPulses; ++i) {
        row[i] /= background[i];
    }
    return kSequenceOk;
}
