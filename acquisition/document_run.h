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
// Lock, Stop and close ask one question: is a run measuring into this
// document (Into)? It holds from the start to the end of a run, whatever
// started it.

#include <functional>
#include <optional>
#include <string>

#include "acquisition/measurement_run.h"
#include "acquisition/run_acquisition.h"
#include "acquisition/run_progress.h"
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
    void Start(CWQDDoc& doc, const RunPlan& plan);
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

    // The run measuring into doc, whatever started it; null when none does.
    static DocumentRun* Into(const CDocument& doc);

private:
    enum class Kind { Measurement, Calibration };

    void Begin(CMeasurementRun& carrier, CWQDDoc& doc, const RunPlan& plan, Kind kind);
    // The reports of a run of its own: everything goes to this thread.
    RunReports PostedReports();
    void Progress(const std::string& text);
    RunOutcome Outcome(std::optional<int> result) const;

    DocumentRunHooks m_hooks;
    Kind m_kind = Kind::Measurement;
    CWQDDoc* m_doc = nullptr;
    RunPlan m_plan;
    int m_averagesStored = 0;
    RunDetailsRecorder m_details;
    CMeasurementRun* m_carrier = nullptr;
    // Last, so that it is destroyed first: its worker reports to the members above.
    CMeasurementRun m_ownRun;
};
