#include "acquisition/document_run.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "acquisition/average_store.h"
#include "acquisition/handover.h"
#include "acquisition/offset_calibration.h"
#include "analysis/precise_figure.h"
#include "framework/clock.h"
#include "framework/host.h"
#include "record/utc_time.h"
#include "record/wqddoc.h"

namespace {

constexpr const char* kMsgAdcAfterReset =
    "WARNING: A/D conversion will occur after integration reset.";

// The runs measuring into a document now, on the user-interface thread.
std::vector<DocumentRun*> g_runs;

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

UntilDetails UntilAtStart(const PrecisionTarget& target) {
    UntilDetails until;
    until.figure = FigureKey(target);
    if (target.figure == PreciseFigure::Readout) {
        until.timeUs = target.timeUs;
    } else {
        until.components = target.components;
    }
    until.relativeSe = target.relativeSe;
    return until;
}

}  // namespace

DocumentRun::DocumentRun(DocumentRunHooks hooks) : m_hooks(std::move(hooks)) {}

DocumentRun::~DocumentRun() {
    std::erase(g_runs, this);
}

DocumentRun* DocumentRun::Into(const CDocument& doc) {
    const auto found = std::find_if(g_runs.begin(), g_runs.end(),
                                    [&doc](const DocumentRun* run) { return run->m_doc == &doc; });
    return found == g_runs.end() ? nullptr : *found;
}

RunState DocumentRun::State() const {
    return m_doc ? m_carrier->State() : RunState::Idle;
}

void DocumentRun::Begin(CMeasurementRun& carrier, CWQDDoc& doc, const RunPlan& plan, Kind kind) {
    m_carrier = &carrier;
    m_doc = &doc;
    m_plan = plan;
    m_kind = kind;
    m_averagesStored = 0;
    m_lost.reset();
    m_wallAnchor = std::chrono::system_clock::now();
    m_clockAnchorMs = AfxClock().NowMs();
    m_figure.reset();
    m_precise = false;
    m_release = {};
    m_live.Cancel();
    if (kind == Kind::Measurement) {
        RunDetails start = DetailsAtStart(plan);
        if (m_following.untilPrecise && m_following.figure) {
            start.until = UntilAtStart(*m_following.figure);
        }
        m_details.Begin(start);
    }
    g_runs.push_back(this);
}

void DocumentRun::Start(CWQDDoc& doc, const RunPlan& plan, const RunFollowing& following) {
    if (AnyRunInProgress()) {
        return;
    }
    if (!doc.m_bAdcSampleLock && static_cast<double>(doc.m_nProbeDuration) < doc.m_dAdcTime) {
        AfxMessageBox(kMsgAdcAfterReset);
    }
    m_following = following;
    m_following.untilPrecise = following.untilPrecise && following.figure;
    Begin(m_ownRun, doc, plan, Kind::Measurement);
    m_ownRun.Start(
        plan.device,
        [this, plan, reports = PostedReports()](CUsbPort& link, std::stop_token stop) {
            m_workerStop = stop;
            return AcquireAverages(link, plan, stop, reports);
        },
        [this](std::optional<int> result) { End(result); });
    Progress(MeasuringText(0, plan.averages));
    if (m_following.figure) {
        Tell(m_hooks.figure, FigureWords());
    }
}

void DocumentRun::SetLiveFit(const std::optional<DocumentFitJob>& job) {
    if (!m_doc || m_kind != Kind::Measurement) {
        return;
    }
    m_following.liveFit = job;
    if (m_averagesStored > 0 && !m_release) {
        if (const std::optional<DocumentFitJob> fit = LiveFitJob()) {
            AskLiveFit(*fit);
        }
    }
}

void DocumentRun::StartCalibration(CWQDDoc& doc, const RunPlan& plan) {
    if (AnyRunInProgress()) {
        return;
    }
    m_following = {};
    Begin(m_ownRun, doc, plan, Kind::Calibration);
    RunReports reports = PostedReports();
    reports.offsetMeasured = [this](double offset) {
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
    m_following = {};
    Begin(carrier, doc, plan, Kind::Measurement);
}

RunReports DocumentRun::PostedReports() {
    RunReports reports;
    reports.sequenceDone = [this](const SequenceOutcome& outcome) {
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
    reports.loss.lost = [this](const LinkLoss& loss) {
        m_ownRun.Post([this, loss] { InstrumentLost(loss); });
    };
    reports.loss.stillLost = [this](const LinkLoss& loss, unsigned secondsLost) {
        m_ownRun.Post([this, loss, secondsLost] { InstrumentStillLost(loss, secondsLost); });
    };
    reports.loss.back = [this](const LinkLoss& loss) {
        m_ownRun.Post([this, loss] { InstrumentBack(loss); });
    };
    if (!m_following.untilPrecise) {
        reports.averageDone = [this](const MeasuredAverage& average) {
            m_ownRun.Post([this, average] { StoreAverage(average); });
        };
        return reports;
    }
    // The next average is measured only once this one is decided on.
    reports.averageDone = [this](const MeasuredAverage& average) {
        const auto handover = std::make_shared<Handover>();
        m_ownRun.Post([this, average, handover] {
            m_release = [handover] { handover->Done(); };
            StoreAverage(average);
        });
        handover->Wait(m_workerStop);
    };
    return reports;
}

void DocumentRun::StoreAverage(const MeasuredAverage& average) {
    if (!m_doc) {
        return;
    }
    CWQDDoc& doc = *m_doc;
    StoreAverageInRecord(doc, m_plan, average);
    m_averagesStored = doc.m_nAveragesDone;
    m_details.AverageStored(doc, m_averagesStored, average.serialNumber, average.deviceRevision);
    Tell(m_hooks.averageStored, doc);
    Follow();
}

std::optional<DocumentFitJob> DocumentRun::LiveFitJob() const {
    if (m_following.liveFit) {
        return m_following.liveFit;
    }
    if (m_following.figure && m_following.figure->figure != PreciseFigure::Readout) {
        return TargetFitJob(*m_following.figure);
    }
    return std::nullopt;
}

void DocumentRun::AskLiveFit(const DocumentFitJob& job) {
    m_live.Fit(*m_doc, job, [this](const DocumentFitResult& result) { LiveFitted(result); });
}

void DocumentRun::Release() {
    if (m_release) {
        std::exchange(m_release, {})();
    }
}

void DocumentRun::Follow() {
    if (const std::optional<DocumentFitJob> job = LiveFitJob()) {
        AskLiveFit(*job);
    }
    if (!m_following.figure) {
        Release();
    } else if (m_following.figure->figure == PreciseFigure::Readout) {
        Judge(FigureOfAverages(*m_doc, *m_following.figure));
    }
    // A figure of the fit is judged once the fit is back.
}

void DocumentRun::LiveFitted(const DocumentFitResult& result) {
    Tell(m_hooks.liveFitted, result);
    if (m_following.figure && m_following.figure->figure != PreciseFigure::Readout) {
        Judge(FigureOfFit(result, *m_following.figure));
    }
}

void DocumentRun::Judge(const std::optional<FigureValue>& figure) {
    m_figure = figure;
    Tell(m_hooks.figure, FigureWords());
    if (!m_doc) {
        return;
    }
    if (m_following.untilPrecise) {
        m_details.FigureKnown(*m_doc, figure ? std::optional(figure->value) : std::nullopt,
                              figure ? std::optional(figure->standardError) : std::nullopt);
        if (m_averagesStored >= kMinPreciseAverages && figure &&
            ReachesTarget(*figure, *m_following.figure) &&
            m_carrier->State() == RunState::Running) {
            m_precise = true;
            m_carrier->RequestStop();
        }
    }
    Release();
}

std::string DocumentRun::FigureWords() const {
    if (!m_following.figure) {
        return "";
    }
    return m_following.untilPrecise ? FigureProgressText(*m_following.figure, m_figure)
                                    : FigureText(*m_following.figure, m_figure);
}

void DocumentRun::InstrumentLost(const LinkLoss& loss) {
    if (!m_doc) {
        return;
    }
    m_lost = loss;
    m_details.Interrupted(*m_doc, {UtcTimeOf(loss.lostMs), loss.average + 1, loss.reason, ""});
    InstrumentStillLost(loss, 0);
    Tell(m_hooks.lost, loss);
}

void DocumentRun::InstrumentStillLost(const LinkLoss& loss, unsigned secondsLost) {
    if (m_doc) {
        Progress(InstrumentLostText(LossPlace(loss), loss.reason, secondsLost));
    }
}

void DocumentRun::InstrumentBack(const LinkLoss& loss) {
    if (!m_doc) {
        return;
    }
    m_lost.reset();
    m_details.Back(*m_doc, UtcTimeOf(loss.backMs));
    Tell(m_hooks.back, loss);
}

std::string DocumentRun::UtcTimeOf(std::uint64_t clockMs) const {
    const auto sinceStart = std::chrono::milliseconds(static_cast<std::int64_t>(clockMs) -
                                                      static_cast<std::int64_t>(m_clockAnchorMs));
    return UtcTimestamp(
        m_wallAnchor + std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceStart));
}

std::string DocumentRun::FailureText(int result) const {
    return m_lost ? NotBackText(*m_lost) : SequenceFailureText(result);
}

void DocumentRun::End(std::optional<int> result) {
    if (!m_doc) {
        return;
    }
    CWQDDoc& doc = *m_doc;
    const RunOutcome outcome = Outcome(result);
    Progress("");
    m_release = {};
    if (m_kind == Kind::Measurement) {
        m_details.Finish(doc, outcome.end == RunEnd::Stopped,
                         outcome.end == RunEnd::Failed ? FailureText(*result) : std::string(),
                         outcome.end == RunEnd::Precise);
    }
    m_doc = nullptr;
    std::erase(g_runs, this);
    Tell(m_hooks.ended, doc, outcome);
}

RunOutcome DocumentRun::Outcome(std::optional<int> result) const {
    RunOutcome outcome;
    outcome.averagesStored = m_averagesStored;
    outcome.averagesPlanned = m_plan.averages;
    const bool calibration = m_kind == Kind::Calibration;
    if (m_precise) {
        outcome.end = RunEnd::Precise;
        outcome.text = PreciseText(m_averagesStored, m_plan.averages, FigureWords());
    } else if (m_carrier->StopWasRequested()) {
        outcome.end = RunEnd::Stopped;
        outcome.text =
            calibration ? kCalibrationStoppedText : StoppedText(m_averagesStored, m_plan.averages);
    } else if (!result) {
        outcome.end = RunEnd::NoLink;
    } else if (*result != kSequenceOk) {
        outcome.end = RunEnd::Failed;
        outcome.text = calibration
                           ? FailedCalibrationText(*result)
                           : FailedRunText(FailureText(*result), m_averagesStored, m_plan.averages);
    } else if (m_following.untilPrecise) {
        outcome.text = AveragesDoneText(m_plan.averages, FigureWords());
    }
    return outcome;
}

void DocumentRun::RequestStop() {
    if (m_doc) {
        m_carrier->RequestStop();
    }
}

void DocumentRun::Wait() {
    AfxHost().ProcessUntil([this] { return !IsActive(); });
}

void DocumentRun::Progress(const std::string& text) {
    const bool calibration = m_kind == Kind::Calibration;
    Tell(m_hooks.progress, text, m_averagesStored, calibration ? 0 : m_plan.averages);
}
