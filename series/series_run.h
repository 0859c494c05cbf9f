#pragma once
// A series on the instrument: its steps measured one after the other on one
// link that stays open (one run of the run object), each into its own
// document in the output folder, written atomically after each average, and
// summary.csv rewritten atomically after each step. Stop ends it within
// moments in any phase and keeps the completed steps and the completed
// averages of the current one, which the summary marks partial.
//
// The documents are touched on the user-interface thread only: the worker
// hands each average over as a run does, and the step's run into its
// document stores it there. What grows with the series stays off that
// thread: the files are written in order by a writer of their own
// (BackgroundFileWriter), and a fit of the steps together runs on a thread
// of its own (TogetherFit) from the documents in memory; the summary is
// rewritten once its fit is done. Where the series runs decides where
// the step's document lives and how progress shows (ISeriesSite): the
// program with windows shows each step in a measurement window, wqdtool
// keeps the documents itself and prints the progress.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "acquisition/document_run.h"
#include "acquisition/measurement_run.h"
#include "device/bridge_selection.h"
#include "framework/background_writer.h"
#include "series/output_folder.h"
#include "series/series_acquisition.h"
#include "series/series_folder.h"
#include "series/series_plan.h"
#include "series/series_steps.h"
#include "series/series_summary.h"
#include "series/step_document.h"
#include "series/together_fit.h"

class CWQDDoc;

enum class SeriesEnd { Complete, Stopped, Failed };

struct SeriesOutcome {
    SeriesEnd end = SeriesEnd::Complete;
    // For the user: "Series complete: 12 steps in /data/light.", "Series
    // stopped after 2 of 12 steps and 1 of 4 averages of step 3.", or why it
    // failed; empty when the failure was shown already (no link, a file that
    // could not be written).
    std::string text;
};

class ISeriesSite {
public:
    virtual ~ISeriesSite() = default;
    // A new document for the step, whose file is path; null when none could
    // be made (after a message saying why; the series then stops).
    virtual CWQDDoc* OpenStepDocument(const SeriesStep& step, const std::string& path) = 0;
    // An average was stored in doc and its file written.
    virtual void StepDocumentChanged(CWQDDoc& doc) = 0;
    // The series writes doc no more: its step is over.
    virtual void StepDocumentDone(CWQDDoc& doc) = 0;
    // How far the series is: its words ("Step 3 of 12 · average 2 of 10 ·
    // next in 4 s") and the steps done of all.
    virtual void SeriesProgress(const std::string& text, int stepsDone, int steps) = 0;
    // The summary was rewritten; rows are its lines, in order.
    virtual void SummaryChanged(const std::vector<SummaryRow>& rows) = 0;
    virtual void SeriesEnded(const SeriesOutcome& outcome) = 0;
};

// "Step 3 of 12 · average 2 of 10" while average index (from 0) is measured.
std::string SeriesMeasuringText(std::size_t step, std::size_t steps, int index, int averages);
// "Step 3 of 12 · average 2 of 10 · next in 4 s" in a step's pause.
std::string SeriesWaitingText(std::size_t step, std::size_t steps, int averagesDone, int averages,
                              unsigned secondsLeft);
// "Step 3 of 12 · starts in 40 s" in the darkness before a step or a repeat's interval.
std::string SeriesStartsInText(std::size_t step, std::size_t steps, unsigned secondsLeft);
// "All 7 steps of the series light are complete."
std::string AllStepsCompleteText(const ResolvedSeries& series);

class CSeriesRun {
public:
    explicit CSeriesRun(ISeriesSite& site);
    ~CSeriesRun();
    CSeriesRun(const CSeriesRun&) = delete;
    CSeriesRun& operator=(const CSeriesRun&) = delete;

    // Makes the folder when missing, takes its lock (refused when another
    // series holds it), surveys it again under the lock as survey did,
    // checks that it can be written, writes plan.json (unless the folder
    // holds this series), summarises the steps measured before and starts
    // measuring at the first incomplete step. "" when it started; otherwise
    // the message, and nothing was measured. The lock is held until the
    // series ends.
    std::string Start(const SeriesPlan& planAsRun, const ResolvedSeries& series,
                      const std::string& folder, const FolderSurvey& survey);
    // Asks a running series to stop; harmless otherwise.
    void RequestStop();
    // From Start until the end is reported: after the instrument's run, the
    // series still writes its files and fits its steps.
    bool IsActive() const { return m_active; }
    // While the instrument's run goes on.
    bool IsMeasuring() const { return m_run.IsActive(); }
    bool IsRunning() const { return m_run.State() == RunState::Running; }
    // On the user-interface thread: handles what the worker, the writer and
    // the fit hand over until the series is over.
    void Wait();

    const ResolvedSeries& Series() const { return m_series; }
    const std::string& Folder() const { return m_folder; }
    // The summary's rows so far: the steps measured, the last maybe partial.
    const std::vector<SummaryRow>& Rows() const { return m_rows; }
    // The document the series is writing now; null between steps.
    CWQDDoc* CurrentDocument() const { return m_doc; }

    // Reports the worker also makes, on its own thread, before handing them
    // over (a benchmark times the steps with them). Set before Start.
    void SetWorkerObserver(SeriesReports observer) { m_observer = std::move(observer); }

private:
    SeriesReports WorkerReports();
    void OnStepStarted(std::size_t index, std::uint64_t startMs, double lateS, const RunPlan& plan);
    // handled once the average is in its document's file (or was not taken).
    void OnAverage(const MeasuredAverage& average, std::function<void()> handled);
    // The step's run stored an average in doc, its document.
    void OnAverageStored(CWQDDoc& doc);
    // Hands the current step's document to the writer, with the content it
    // has now, and calls thenWritten once that write is done, whether it
    // failed or not; false (after thenWritten) when the document could not
    // be stored.
    bool WriteStepDocument(std::function<void()> thenWritten = {});
    // handled once the step's document is written and its line taken.
    void OnStepEnded(std::size_t index, int result, std::function<void()> handled);
    // The step's line, from its document as the folder holds it.
    void AddStepRow(SummaryRow row);
    // With a fit of the steps together: fits the rows so far again, off this
    // thread; the summary is written (when writeSummary) once it is done.
    void FitRowsAgain(bool writeSummary);
    void OnRowsFitted(std::uint64_t number, std::vector<SummaryRow> fitted);
    void WriteSummary();
    void Finish(std::optional<int> result);
    // Reports the end once the instrument's run, the writes and the fits are over.
    void EndWhenDone();
    void Progress(const std::string& text);
    // Hands a file of the folder to the writer; written(true) once it is
    // written, written(false) after the message when that failed.
    void WriteFile(const std::string& name, std::string content,
                   std::function<void(bool)> written = {});
    // Runs task on this thread unless the series object is gone by then
    // (from the writer's and the fit's threads).
    void PostBack(std::function<void()> task);
    SeriesOutcome Outcome(std::optional<int> result) const;

    ISeriesSite& m_site;
    ResolvedSeries m_series;
    std::shared_ptr<const ResolvedSeries> m_seriesForFits;
    std::string m_folder;
    std::vector<SummaryRow> m_rows;
    // With a fit of the steps together: each row's document as the folder
    // holds it, in memory.
    TogetherFit::Documents m_rowDocs;
    // What tells the worker that the average being stored is written.
    std::function<void()> m_averageWritten;
    // The worker's stop, which ends its waits for this thread (on the worker only).
    std::stop_token m_workerStop;
    // The step being measured.
    std::size_t m_current = 0;
    CWQDDoc* m_doc = nullptr;
    SummaryRow m_currentRow;
    // The instrument the series measures on, chosen when it starts.
    DeviceChoice m_device;
    bool m_writeFailed = false;
    // The wall clock at a moment of AfxClock(), for the steps' start times.
    std::chrono::system_clock::time_point m_wallAnchor;
    std::uint64_t m_clockAnchorMs = 0;
    SeriesReports m_observer;
    // Between Start and the end reported, and what is still under way.
    bool m_active = false;
    std::optional<std::optional<int>> m_runResult;  // once the instrument's run is over
    int m_writesInFlight = 0;
    std::uint64_t m_fitAsked = 0;
    std::uint64_t m_fitDone = 0;
    bool m_summaryOwed = false;  // the summary waits for the fit asked for last
    // The output folder while the series runs, with its lock; its writer's
    // tasks write there.
    std::unique_ptr<SeriesOutputFolder> m_out;
    // The tasks of the writer and the fit hold it weakly.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    // Made by the first Start, so that their threads begin as the series'
    // worker does (with the signals a command waits for blocked).
    std::unique_ptr<BackgroundFileWriter> m_writer;
    std::unique_ptr<TogetherFit> m_fit;
    // The run into the current step's document, with the step's plan; one
    // for each step.
    std::unique_ptr<DocumentRun> m_step;
    // Last, so that it is destroyed first: its worker uses the members above.
    CMeasurementRun m_run;
};
