/*
 * Carries a run's results from the worker thread into one document and on to the hooks of whoever
 * started the run. Begin binds the document and lists the run in g_runs, and End undoes both; in
 * between, a non-null m_doc is what marks the run active. For a run of its own, PostedReports
 * wraps each worker report in m_ownRun.Post, so the document, m_details and the hooks are touched
 * on the user-interface thread. A step begun with BeginOn skips that wrapping and is fed by direct
 * calls to StoreAverage and End.
 */
#include "acquisition/document_run.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "acquisition/average_store.h"
#include "acquisition/offset_calibration.h"
#include "framework/host.h"
#include "record/wqddoc.h"

namespace {

constexpr const char* kMsgAdcAfterReset =
    "WARNING: A/D conversion will occur after integration reset.";

// The runs measuring into a document now, on the user-interface thread.
std::vector<DocumentRun*> g_runs;

// An empty std::function throws when called, so an unset hook is skipped here.
template <class Hook, class... Args>
void Tell(const Hook& hook, Args&&... args) {
    if (hook) {
        hook(std::forward<Args>(args)...);
    }
}

// What the details of a run of plan fix at its start.
RunDetails DetailsAtStart(const RunPlan& plan) {
    RunDetails start;
    start.device = DeviceValue(plan.device);
    start.rateIndex = plan.settings.rateIndex;
    start.extTrigger = plan.settings.extTrigger;
    start.fallingEdge = plan.settings.fallingEdge;
    start.pulseHeight = plan.settings.pulseHeight;
    start.averagesPlanned = plan.averages;
    return start;
}

}  // namespace

DocumentRun::DocumentRun(DocumentRunHooks hooks) : m_hooks(std::move(hooks)) {}

DocumentRun::~DocumentRun() {
    // Without this, Into could return a pointer to a destroyed run. The worker is joined after
    // this body, when m_ownRun is destroyed.
    std::erase(g_runs, this);
}

DocumentRun* DocumentRun::Into(const CDocument& doc) {
    const auto found = std::find_if(g_runs.begin(), g_runs.end(),
                                    [&doc](const DocumentRun* run) { return run->m_doc == &doc; });
    return found == g_runs.end() ? nullptr : *found;
}

RunState DocumentRun::State() const {
    // m_carrier is null until the first Begin, so m_doc has to be tested first.
    return m_doc ? m_carrier->State() : RunState::Idle;
}

void DocumentRun::Begin(CMeasurementRun& carrier, CWQDDoc& doc, const RunPlan& plan, Kind kind) {
    m_carrier = &carrier;
    m_doc = &doc;
    m_plan = plan;
    m_kind = kind;
    // Reset here so that a run ending before its first average reports 0, not the count of the run
    // before.
    m_averagesStored = 0;
    if (kind == Kind::Measurement) {
        m_details.Begin(DetailsAtStart(plan));
    }
    g_runs.push_back(this);
}

void DocumentRun::Start(CWQDDoc& doc, const RunPlan& plan) {
    if (AnyRunInProgress()) {
        return;
    }
    if (!doc.m_bAdcSampleLock && static_cast<double>(doc.m_nProbeDuration) < doc.m_dAdcTime) {
        AfxMessageBox(kMsgAdcAfterReset);
    }
    // Begin comes before the worker starts, so the document, plan and kind are in place for every
    // report. The work gets its own copy of the plan and does not read m_plan from the worker
    // thread.
    Begin(m_ownRun, doc, plan, Kind::Measurement);
    m_ownRun.Start(
        plan.device,
        [plan, reports = PostedReports()](CUsbPort& link, std::stop_token stop) {
            return AcquireAverages(link, plan, stop, reports);
        },
        [this](std::optional<int> result) { End(result); });
    Progress(MeasuringText(0, plan.averages));
}

void DocumentRun::StartCalibration(CWQDDoc& doc, const RunPlan& plan) {
    if (AnyRunInProgress()) {
        return;
    }
    Begin(m_ownRun, doc, plan, Kind::Calibration);
    RunReports reports = PostedReports();
    reports.offsetMeasured = [this](double offset) {
        // m_doc is still set when this task runs: the work posts it before the task that calls
        // End.
        m_ownRun.Post([this, offset] { m_doc->m_dOffset = offset; });
    };
    m_ownRun.Start(
        plan.device,
        [plan, reports](CUsbPort& link, std::stop_token stop) {
            return CalibrateOffset(link, plan, stop, reports);
        },
        [this](std::optional<int> result) { End(result); });
    Progress(kCalibratingText);
}

void DocumentRun::BeginOn(CMeasurementRun& carrier, CWQDDoc& doc, const RunPlan& plan) {
    // No AnyRunInProgress test as in Start: the carrier is itself the run in progress.
    Begin(carrier, doc, plan, Kind::Measurement);
}

RunReports DocumentRun::PostedReports() {
    RunReports reports;
    reports.sequenceDone = [this](const SequenceOutcome& outcome) {
        // The task runs after this call has returned, so it takes copies of the two values instead
        // of the reference to outcome.
        m_ownRun.Post(
            [this, revision = outcome.deviceRevision, separationMin = outcome.plan.separationMin] {
                Tell(m_hooks.sequenceDone, revision, separationMin);
            });
    };
    reports.measuring = [this](int index) {
        m_ownRun.Post([this, index] { Progress(MeasuringText(index, m_plan.averages)); });
    };
    reports.waiting = [this](int done, unsigned secondsLeft) {
        m_ownRun.Post([this, done, secondsLeft] {
            Progress(WaitingText(done, m_plan.averages, secondsLeft));
        });
    };
    reports.averageDone = [this](const MeasuredAverage& average) {
        m_ownRun.Post([this, average] { StoreAverage(average); });
    };
    return reports;
}

void DocumentRun::StoreAverage(const MeasuredAverage& average) {
    if (!m_doc) {
        return;
    }
    CWQDDoc& doc = *m_doc;
    StoreAverageInRecord(doc, m_plan, average);
    // Read back from the record, not counted up, because an average without a row is not stored:
    // after ten averages, one with index 10 leaves the count at 10.
    m_averagesStored = doc.m_nAveragesDone;
    m_details.AverageStored(doc, m_averagesStored, average.serialNumber, average.deviceRevision);
    Tell(m_hooks.averageStored, doc);
}

void DocumentRun::End(std::optional<int> result) {
    // A second End, or one without a Begin, does nothing.
    if (!m_doc) {
        return;
    }
    CWQDDoc& doc = *m_doc;
    const RunOutcome outcome = Outcome(result);
    Progress("");
    if (m_kind == Kind::Measurement) {
        m_details.Finish(
            doc, outcome.end == RunEnd::Stopped,
            outcome.end == RunEnd::Failed ? SequenceFailureText(*result) : std::string());
    }
    // Cleared before the ended hook, which therefore finds IsActive() false and the document free
    // of this run; doc stays usable as a local reference.
    m_doc = nullptr;
    std::erase(g_runs, this);
    Tell(m_hooks.ended, doc, outcome);
}

RunOutcome DocumentRun::Outcome(std::optional<int> result) const {
    RunOutcome outcome;
    outcome.averagesStored = m_averagesStored;
    outcome.averagesPlanned = m_plan.averages;
    const bool calibration = m_kind == Kind::Calibration;
    // A stop outranks the result: a stopped run counts as Stopped even if its work returned
    // kSequenceOk or its link never opened.
    if (m_carrier->StopWasRequested()) {
        outcome.end = RunEnd::Stopped;
        outcome.text =
            calibration ? kCalibrationStoppedText : StoppedText(m_averagesStored, m_plan.averages);
    } else if (!result) {
        // The text stays unset, as the carrier's worker has already posted a message box with the
        // cause.
        outcome.end = RunEnd::NoLink;
    } else if (*result != kSequenceOk) {
        outcome.end = RunEnd::Failed;
        outcome.text = calibration ? FailedCalibrationText(*result)
                                   : FailedRunText(*result, m_averagesStored, m_plan.averages);
    }
    return outcome;
}

void DocumentRun::RequestStop() {
    if (m_doc) {
        m_carrier->RequestStop();
    }
}

void DocumentRun::Wait() {
    // For a step this returns when the step ends, even if its carrier goes on.
    AfxHost().ProcessUntil([this] { return !IsActive(); });
}

void DocumentRun::Progress(const std::string& text) {
    const bool calibration = m_kind == Kind::Calibration;
    // A calibration reports 0 averages planned, although its plan holds 1, because it stores none.
    Tell(m_hooks.progress, text, m_averagesStored, calibration ? 0 : m_plan.averages);
}
