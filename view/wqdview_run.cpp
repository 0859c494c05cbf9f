// The Start button: a measurement run of the form's number of averages on a
// worker thread (acquisition/), one sequence per average (two with background
// compensation). Each completed average comes back to this thread, which
// writes it into the document (curve row, running average, count, ranges,
// time axis) and repaints. Stop ends the run within moments and keeps the
// completed averages, as a failed run does.

#include <string>

#include "acquisition/average_store.h"
#include "acquisition/run_progress.h"
#include "framework/host.h"
#include "view/form_ids.h"
#include "view/run_details_start.h"
#include "view/wqdview.h"

namespace {

constexpr const char* kMsgAdcAfterReset =
    "WARNING: A/D conversion will occur after integration reset.";

}  // namespace

RunPlan CWQDView::PlanRun() const {
    RunPlan plan = MakeRunPlan(WindowRunValues(), WindowRunOptions(), m_nDeviceRevision);
    // The A/D sample locks to the record's probing duration (Start has just
    // copied the form's into it).
    plan.settings.adcLockDuration = GetDocument()->m_nProbeDuration;
    plan.device = SelectedDevice();
    return plan;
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
    const RunPlan plan = PlanRun();
    m_lastPlan = plan;
    m_averagesStored = 0;
    m_runDetails.Begin(RunDetailsStartOf(*this));  // measurement details: the run starts

    RunReports reports = PostedReports();
    reports.averageDone = [this](const MeasuredAverage& average) {
        m_run.Post([this, average] { StoreAverage(average); });
    };
    reports.measuring = [this](int index) {
        m_run.Post([this, index] { ShowRunProgress(MeasuringText(index, m_lastPlan.averages)); });
    };
    reports.waiting = [this](int done, unsigned secondsLeft) {
        m_run.Post([this, done, secondsLeft] {
            ShowRunProgress(WaitingText(done, m_lastPlan.averages, secondsLeft));
        });
    };
    m_run.Start(
        plan.device,
        [plan, reports](CUsbPort& link, std::stop_token stop) {
            return AcquireAverages(link, plan, stop, reports);
        },
        [this](std::optional<int> result) { FinishRun(result); });
    AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, "");
    ShowRunProgress(MeasuringText(0, m_lastPlan.averages));
    UpdateRunControls();
}

RunReports CWQDView::PostedReports() {
    RunReports reports;
    reports.sequenceDone = [this](const SequenceOutcome& outcome) {
        const int revision = outcome.deviceRevision;
        const int separationMin = outcome.plan.separationMin;
        m_run.Post(
            [this, revision, separationMin] { TakeSequenceTraces(revision, separationMin); });
    };
    return reports;
}

void CWQDView::StoreAverage(const MeasuredAverage& average) {
    CWQDDoc& doc = *GetDocument();
    StoreAverageInRecord(doc, m_lastPlan, average);
    m_averagesStored = doc.m_nAveragesDone;
    // Measurement details: the average is stored.
    m_runDetails.AverageStored(doc, doc.m_nAveragesDone, average.serialNumber,
                               average.deviceRevision);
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
        AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME,
                                    StoppedText(m_averagesStored, m_lastPlan.averages));
    } else if (failed) {
        AfxMessageBox(FailedRunText(*result, m_averagesStored, m_lastPlan.averages));
    }
    if (m_averagesStored > 0) {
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
    AfxHost().SetStatusPaneProgress(ID_INDICATOR_PROGRESS, text, m_averagesStored,
                                    m_lastPlan.averages);
}
