#pragma once
// A run that measures into a document: the one owner of what a run does to
// the document it measures into, whoever started it (the Start button, a
// step of a series, wqdtool). On the user-interface thread it stores each
// average the worker hands over in the document's record
// (StoreAverageInRecord), keeps the document's measurement details
// (RunDetailsRecorder), and says how the run ended, with the words for the
// user. Whoever started it is told through its hooks: the traces of each
// sequence, the progress, each average stored and the end.
//
// A run of its own (Start, StartCalibration) opens the instrument's link on
// a worker thread of its own (CMeasurementRun). A step of a longer run (a
// series) is measured by that run's worker on its open link: the step's
// DocumentRun begins and ends with the step and takes its averages from the
// one who runs the worker (BeginOn, StoreAverage, End).
//
// A run of its own may follow its data as they come (RunFollowing): a live
// fit made again after each average on a thread of its own, whose outcome
// comes back through a hook, and a figure (τk or β of that fit, or the
// running average at a time) shown after each average. A run to stop when
// precise ends by itself once that figure is known well enough, from
// kMinPreciseAverages averages on: the decision is taken here, after each
// average is stored (or once the fit of it came back), and the worker waits
// for each average's figure before it measures the next, so that the sample
// is not flashed for an average that would not be kept and every average's
// figure is known. A run without a target never waits for its live fit. The end is the run's own:
// its outcome and details say "precise", or, when the form's averages came first, "averages done".
//
// Lock, Stop and close ask one question: is a run measuring into this
// document (Into)? It holds from the start to the end of a run, whatever
// started it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/measurement_run.h"
#include "acquisition/run_acquisition.h"
#include "acquisition/run_progress.h"
#include "analysis/live_fit.h"
#include "record/precision_target.h"
#include "record/run_details.h"

class CDocument;
class CWQDDoc;

// What a run tells whoever started it; each on the user-interface thread,
// each optional.
struct DocumentRunHooks {
    // After each sequence: the instrument's revision it found and the first
    // separation it used, what a window's sequence leaves in the window.
    std::function<void(int deviceRevision, int separationMin)> sequenceDone;
    // How far the run is: its words ("Measuring average 4 of 10…", "Average 3
    // of 10 · next in 4 s", "Calibrating offset…"; "" once it is over) and
    // the averages stored of those planned.
    std::function<void(const std::string& text, int averagesStored, int averagesPlanned)> progress;
    // An average was stored in the document (and its details).
    std::function<void(CWQDDoc& doc)> averageStored;
    // The run is over and its end is in the document's details; the run no
    // longer measures into doc.
    std::function<void(CWQDDoc& doc, const RunOutcome& outcome)> ended;
    // The run lost its instrument and waits for it (the progress says so
    // meanwhile), and the instrument is back (loss.backMs set).
    std::function<void(const LinkLoss& loss)> lost;
    std::function<void(const LinkLoss& loss)> back;
    // The live fit of the data as an average left them (also after the end,
    // for the last average); result.data holds the data fitted.
    std::function<void(const DocumentFitResult& result)> liveFitted;
    // The figure the run follows, in words (FigureText, or with a target
    // FigureProgressText).
    std::function<void(const std::string& text)> figure;
};

// What a run of its own follows while it measures.
struct RunFollowing {
    // The fit made again after each average; without one, a figure of a fit
    // takes its target's (TargetFitJob).
    std::optional<DocumentFitJob> liveFit;
    // The figure shown after each average.
    std::optional<PrecisionTarget> figure;
    // Whether the run ends once figure reaches its target.
    bool untilPrecise = false;
};

class DocumentRun {
public:
    explicit DocumentRun(DocumentRunHooks hooks = {});
    // A run still going is stopped and waited for (its link's worker);
    // what it hands over afterwards is dropped.
    ~DocumentRun();
    DocumentRun(const DocumentRun&) = delete;
    DocumentRun& operator=(const DocumentRun&) = delete;

    void SetHooks(DocumentRunHooks hooks) { m_hooks = std::move(hooks); }

    // The Start button's run: the plan's averages measured into doc on a link
    // of its own. When the A/D sample is not locked and the record's probing
    // duration is shorter than its A/D time, the warning "WARNING: A/D
    // conversion will occur after integration reset." is shown first; the
    // run goes on. Nothing when a run is in progress anywhere (one
    // instrument).
    void Start(CWQDDoc& doc, const RunPlan& plan, const RunFollowing& following = {});
    // The live fit from the next average on (a fit asked for now, when the
    // run has stored an average); nothing for none. Only while the run measures.
    void SetLiveFit(const std::optional<DocumentFitJob>& job);
    // "Calibrate offset": the plan's one sequence (OffsetCalibrationPlan),
    // whose mean level becomes doc's offset; nothing else of doc changes.
    void StartCalibration(CWQDDoc& doc, const RunPlan& plan);

    // A step of the run carrier, whose worker measures the plan's averages on
    // its link and hands each to StoreAverage on this thread, then End with
    // what they returned. The step measures into doc from now until End.
    void BeginOn(CMeasurementRun& carrier, CWQDDoc& doc, const RunPlan& plan);
    void StoreAverage(const MeasuredAverage& average);
    // result: what the run's work returned; nothing when the link did not open.
    void End(std::optional<int> result);
    // The run lost its instrument: noted in the details, and the progress
    // says so ("Instrument lost at average 2 (…). Waiting for it to come
    // back… 0:12"), counting the seconds; then the instrument is back, which
    // the details note too. A run whose wait ran out fails with the loss's
    // reason and how long it waited.
    void InstrumentLost(const LinkLoss& loss);
    void InstrumentStillLost(const LinkLoss& loss, unsigned secondsLost);
    void InstrumentBack(const LinkLoss& loss);

    // Asks the run (for a step, the run it is a step of) to stop; harmless
    // when it is not running.
    void RequestStop();
    // Handles posted tasks until the run is over (wqdtool, tests).
    void Wait();

    // Whether the run measures into its document now.
    bool IsActive() const { return m_doc != nullptr; }
    // The state of the worker that measures it; Idle when it is not active.
    RunState State() const;
    CWQDDoc* Document() const { return m_doc; }
    const RunPlan& Plan() const { return m_plan; }
    int AveragesStored() const { return m_averagesStored; }
    // What the run follows; the figure it reached so far (none before it has one).
    const RunFollowing& Following() const { return m_following; }
    const std::optional<FigureValue>& Figure() const { return m_figure; }

    // The run measuring into doc, whatever started it; null when none does.
    static DocumentRun* Into(const CDocument& doc);

private:
    enum class Kind { Measurement, Calibration };

    void Begin(CMeasurementRun& carrier, CWQDDoc& doc, const RunPlan& plan, Kind kind);
    // The reports of a run of its own: everything goes to this thread.
    RunReports PostedReports();
    void Progress(const std::string& text);
    RunOutcome Outcome(std::optional<int> result) const;
    // Why a run failed with result: the loss's reason when its instrument
    // was not back.
    std::string FailureText(int result) const;
    // The UTC time of a moment of AfxClock(), counted from the run's start.
    std::string UtcTimeOf(std::uint64_t clockMs) const;
    // After an average was stored: the live fit asked for, the figure taken
    // or asked for, the decision taken or waited for.
    void Follow();
    void LiveFitted(const DocumentFitResult& result);
    // The figure as the last average left it: shown, and with a target the
    // decision on it (the worker goes on after it).
    void Judge(const std::optional<FigureValue>& figure);
    std::optional<DocumentFitJob> LiveFitJob() const;
    void AskLiveFit(const DocumentFitJob& job);
    // The worker goes on (when it waits for a decision).
    void Release();
    std::string FigureWords() const;

    DocumentRunHooks m_hooks;
    Kind m_kind = Kind::Measurement;
    CWQDDoc* m_doc = nullptr;
    RunPlan m_plan;
    int m_averagesStored = 0;
    RunDetailsRecorder m_details;
    // The loss whose instrument is not back yet.
    std::optional<LinkLoss> m_lost;
    // The wall clock at a moment of AfxClock(), taken at the start.
    std::chrono::system_clock::time_point m_wallAnchor;
    std::uint64_t m_clockAnchorMs = 0;
    RunFollowing m_following;
    std::optional<FigureValue> m_figure;
    // The figure reached its target: the run is ending by itself.
    bool m_precise = false;
    // Lets the worker go on after the average being decided on.
    std::function<void()> m_release;
    // The worker's stop, which ends its wait for a decision (on the worker only).
    std::stop_token m_workerStop;
    LiveFit m_live;
    CMeasurementRun* m_carrier = nullptr;
    // Last, so that it is destroyed first: its worker reports to the members above.
    CMeasurementRun m_ownRun;
};
