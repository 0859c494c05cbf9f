// The Start button: a run of the form's number of averages into the
// document (DocumentRun), measured on a worker thread, one sequence per
// average (two with background compensation). The window adds the form and
// its checks, the status bar's panes and the repaint after each average.
// Stop ends the run measuring into the document within moments, whatever
// started it, and keeps the completed averages, as a failed run does.

#include <string>

#include "acquisition/run_progress.h"
#include "device/bridge_selection.h"
#include "framework/host.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

RunPlan CWQDView::PlanRun() const {
    return MakeRunPlan(WindowRunValues(), WindowRunOptions(), m_nDeviceRevision, SelectedDevice(),
                       GetDocument()->m_nProbeDuration);
}

void CWQDView::OnStart() {
    if (AnyRunInProgress() || !UpdateData(true)) {
        Invalidate(true);
        return;
    }
    CWQDDoc& doc = *GetDocument();
    CopyFormToDocument(doc);
    AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, "");
    m_run.Start(doc, PlanRun());
    UpdateRunControls();
}

DocumentRunHooks CWQDView::RunHooks() {
    DocumentRunHooks hooks;
    hooks.sequenceDone = [this](int revision, int separationMin) {
        TakeSequenceTraces(revision, separationMin);
    };
    hooks.progress = ShowRunProgress;
    hooks.averageStored = [this](CWQDDoc& doc) {
        Invalidate(true);
        UpdateWindow();
        if (m_averageStored) {
            m_averageStored(doc);
        }
    };
    hooks.ended = [this](CWQDDoc& doc, const RunOutcome& outcome) { RunEnded(doc, outcome); };
    return hooks;
}

void CWQDView::RunEnded(CWQDDoc& doc, const RunOutcome& outcome) {
    UpdateRunControls();
    ShowRunOutcome(outcome);
    if (outcome.averagesStored > 0) {
        doc.UpdateAllViews(this, 0);
        Invalidate(true);
        if (m_runEnded) {
            m_runEnded(doc);
        }
    }
}

DocumentRun* CWQDView::RunHere() const {
    const CWQDDoc* doc = GetDocument();
    return doc ? DocumentRun::Into(*doc) : nullptr;
}

RunState CWQDView::RunStateNow() const {
    const DocumentRun* run = RunHere();
    return run ? run->State() : RunState::Idle;
}

void CWQDView::OnStop() {
    if (DocumentRun* run = RunHere()) {
        run->RequestStop();
    }
}

void CWQDView::OnUpdateStop(CCmdUI* pCmdUI) {
    pCmdUI->Enable(RunStateNow() == RunState::Running);
}

void CWQDView::WaitForRun() {
    AfxHost().ProcessUntil([this] { return !IsRunActive(); });
}
