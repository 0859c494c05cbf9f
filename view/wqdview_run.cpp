// The Start button: a measurement run of the form's number of averages on a
// worker thread, one sequence per average (two with background
// compensation). Each completed average comes back to this thread, which
// writes it into the document (curve row, running average, count, ranges,
// time axis) and repaints. Stop ends the run within moments and keeps the
// completed averages, as a failed run does.

#include <algorithm>
#include <string>

#include "framework/host.h"
#include "view/form_ids.h"
#include "view/run_details_start.h"
#include "view/run_progress.h"
#include "view/wqdview.h"

namespace {

constexpr const char* kMsgAdcAfterReset =
    "WARNING: A/D conversion will occur after integration reset.";
// Points a scope-mode run keeps, whatever the pulse count.
constexpr int kScopePoints = 250;

std::string FailedRunText(int result, int averagesDone, int averages) {
    return SequenceFailureText(result) + " The run was stopped after " +
           std::to_string(averagesDone) + " of " + std::to_string(averages) + " averages.";
}

}  // namespace

int CWQDView::RunPointCount() const {
    if (m_nMode > ModeBackground) {
        return kScopePoints;
    }
    return m_bPulseHeight ? m_nPulses / 2 : m_nPulses;
}

void CWQDView::OnStart() {
    if (AnyRunInProgress() || !UpdateData(true)) {
        Invalidate(true);
        return;
    }
    CWQDDoc* pDoc = GetDocument();
    CopyFormToDocument(*pDoc);

    if (!pDoc->m_bAdcSampleLock && static_cast<double>(pDoc->m_nProbeDuration) < pDoc->m_dAdcTime) {
        AfxMessageBox(kMsgAdcAfterReset);
    }
    RunPlan plan;
    plan.settings = SequenceSettingsFor(m_nActinicAmplitude);
    plan.settings.scopePoints = RunPointCount();
    plan.averages = m_nAverages;
    plan.repetitionS = m_nRepetition;
    plan.pulses = m_nPulses;
    plan.backgroundCompensation = m_nMode == ModeBackground;
    m_lastRun = RunRecord{RunPointCount(), m_nMode, m_nAverages, m_nPulses};
    m_runDetails.Begin(RunDetailsStartOf(*this));  // measurement details: the run starts

    RunReports reports = PostedReports();
    reports.averageDone = [this](const MeasuredAverage& average) {
        m_run.Post([this, average] { StoreAverage(average); });
    };
    reports.measuring = [this](int index) {
        m_run.Post([this, index] { ShowRunProgress(MeasuringText(index, m_lastRun.averages)); });
    };
    reports.waiting = [this](int done, unsigned secondsLeft) {
        m_run.Post([this, done, secondsLeft] {
            ShowRunProgress(WaitingText(done, m_lastRun.averages, secondsLeft));
        });
    };
    m_run.Start(
        [plan, reports](CUsbPort& link, std::stop_token stop) {
            return AcquireAverages(link, plan, stop, reports);
        },
        [this](std::optional<int> result) { FinishRun(result); });
    ShowRunProgress(MeasuringText(0, m_lastRun.averages));
    UpdateRunControls();
}

RunReports CWQDView::PostedReports() {
    RunReports reports;
    reports.sequenceDone = [this](const SequenceOutcome& outcome) {
        const int revision = outcome.deviceRevision;
        const int separationMin = outcome.plan.separationMin;
        m_run.Post([this, revision, separationMin] {
            m_nDeviceRevision = revision;
            m_nSeparationMin = separationMin;
        });
    };
    return reports;
}

void CWQDView::StoreAverage(const MeasuredAverage& average) {
    CWQDDoc& doc = *GetDocument();
    const int k = average.index;
    if (k == 0) {
        // The first average replaces the document's data: its point count and
        // mode, and every point the run keeps, also the scope points beyond
        // the pulse count (0 x an old infinite value would not).
        doc.m_nPoints = m_lastRun.points;
        doc.m_nMode = m_lastRun.mode;
        std::fill_n(doc.m_dAverage, std::max(m_lastRun.pulses, doc.m_nPoints), 0.0);
    }
    // Every average, so that a save during the run does not hide the later ones.
    doc.SetModifiedFlag(true);
    std::copy(average.time.begin(), average.time.end(), doc.m_dTime);
    std::copy(average.row.begin(), average.row.end(), doc.m_dCurve[k]);
    doc.m_dSignalMin = average.signal.minimum;
    doc.m_dSignalMax = average.signal.maximum;
    if (average.background) {
        doc.m_dBackgroundMin = average.background->minimum;
        doc.m_dBackgroundMax = average.background->maximum;
    }
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = (k * doc.m_dAverage[i] + doc.m_dCurve[k][i]) / (k + 1);
    }
    doc.m_nAveragesDone = k + 1;
    m_lastRun.averagesStored = k + 1;
    // Measurement details: the average is stored.
    m_runDetails.AverageStored(doc, k + 1, average.serialNumber, average.deviceRevision);
    Invalidate(true);
    UpdateWindow();
    if (m_averageStored) {
        m_averageStored(doc);
    }
}

void CWQDView::FinishRun(std::optional<int> result) {
    ShowRunProgress("");
    UpdateRunControls();
    CWQDDoc* pDoc = GetDocument();
    const bool stopped = m_run.StopWasRequested();
    const bool failed = !stopped && result && *result != kSequenceOk;
    // Measurement details: the run is over.
    m_runDetails.Finish(*pDoc, stopped, failed ? SequenceFailureText(*result) : std::string());
    if (stopped) {
        AfxHost().SetStatusPaneText(ID_INDICATOR_MESSAGE,
                                    StoppedText(m_lastRun.averagesStored, m_lastRun.averages));
    } else if (failed) {
        AfxMessageBox(FailedRunText(*result, m_lastRun.averagesStored, m_lastRun.averages));
    }
    if (m_lastRun.averagesStored > 0) {
        pDoc->UpdateAllViews(this, 0);
        Invalidate(true);
        if (m_runEnded) {
            m_runEnded(*pDoc);
        }
    }
}

void CWQDView::OnStop() {
    m_run.RequestStop();
}

void CWQDView::OnUpdateStop(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_run.State() == RunState::Running);
}

void CWQDView::WaitForRun() {
    m_run.Wait();
}

void CWQDView::ShowRunProgress(const std::string& text) {
    AfxHost().SetStatusPaneProgress(ID_INDICATOR_PROGRESS, text, m_lastRun.averagesStored,
                                    m_lastRun.averages);
}
