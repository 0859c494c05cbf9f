/*
 * Runs a resolved series on a worker thread while the user-interface thread keeps the output
 * folder up to date. The worker posts each average and each step's end and waits in a Handover
 * until the document is dealt with; its other reports are posted without waiting. Documents and
 * the summary are written by a background writer, and fits of steps together run on a thread of
 * their own; both answer through posted tasks. EndWhenDone closes the folder and tells the site
 * once the run has a result, no write is in flight and the newest fit is back.
 */
#include "series/series_run.h"

#include <condition_variable>
#include <mutex>

#include "device/sequence_exchange.h"
#include "framework/clock.h"
#include "framework/host.h"
#include "record/wqddoc.h"
#include "series/series_record.h"
#include "series/step_run_plan.h"

namespace {

// step counts from zero: StepOf(0, 5) gives "Step 1 of 5".
std::string StepOf(std::size_t step, std::size_t steps) {
    return "Step " + std::to_string(step + 1) + " of " + std::to_string(steps);
}

std::string AveragesOf(int done, int averages) {
    return std::to_string(done) + " of " + std::to_string(averages) + " averages";
}

// Skips an observer that is not set. The call is made on the caller's thread, which for the
// reports of WorkerReports is the worker's, before the user-interface thread hears of the event.
template <class Observer, class... Args>
void Tell(const Observer& observer, const Args&... args) {
    if (observer) {
        observer(args...);
    }
}

// The worker waits until the user-interface thread has done what it was
// handed: an average stored in its document and the document written, a
// step ended. A write that failed has stopped the series by then, so that
// nothing is measured after it, however fast the clock runs. A stop ends the
// wait at once.
class Handover {
public:
    // The flag is set under the mutex, so a Done that falls between the test and the sleep in Wait
    // is not lost. It stays set: when Done comes first, Wait returns at once.
    void Done() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }
    void Wait(const std::stop_token& stop) {
        std::unique_lock lock(m_mutex);
        // Waiting with a stop token needs condition_variable_any. The result is dropped, since the
        // worker goes on the same way after a stop as after Done.
        m_changed.wait(lock, stop, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_done = false;
};

}  // namespace

std::string SeriesMeasuringText(std::size_t step, std::size_t steps, int index, int averages) {
    return StepOf(step, steps) + " · average " + std::to_string(index + 1) + " of " +
           std::to_string(averages);
}

// averagesDone is the number finished and is shown as it is, while the index of
// SeriesMeasuringText counts from zero and is raised by one. So index 0 of 8 and one average done
// of 8 both read "average 1 of 8".
std::string SeriesWaitingText(std::size_t step, std::size_t steps, int averagesDone, int averages,
                              unsigned secondsLeft) {
    return StepOf(step, steps) + " · average " + std::to_string(averagesDone) + " of " +
           std::to_string(averages) + " · next in " + std::to_string(secondsLeft) + " s";
}

std::string AllStepsCompleteText(const ResolvedSeries& series) {
    return "All " + std::to_string(series.steps.size()) + " steps of the series " + series.name +
           " are complete.";
}

std::string SeriesStartsInText(std::size_t step, std::size_t steps, unsigned secondsLeft) {
    return StepOf(step, steps) + " · starts in " + std::to_string(secondsLeft) + " s";
}

CSeriesRun::CSeriesRun(ISeriesSite& site) : m_site(site) {}

CSeriesRun::~CSeriesRun() {
    // A summary that waited for its fit is written as the rows stand, so that
    // the folder knows every step measured; the writer finishes before the
    // folder goes.
    if (m_summaryOwed && m_out) {
        WriteFile(kSummaryFileName, SummaryText(m_series, m_rows));
    }
}

// Nothing in the object changes until the folder is open, surveyed again and has its record, so a
// refused start leaves it ready for another. An empty return means that the worker was started;
// how the series ended comes later through SeriesEnded.
std::string CSeriesRun::Start(const SeriesPlan& planAsRun, const ResolvedSeries& series,
                              const std::string& folder, const FolderSurvey& survey) {
    if (m_active || AnyRunInProgress()) {
        return "A measurement is in progress.";
    }
    if (survey.firstIncomplete >= series.steps.size()) {
        return AllStepsCompleteText(series);
    }
    if (const std::string error = MakeOutputFolder(folder); !error.empty()) {
        return error;
    }
    std::string error;
    std::unique_ptr<SeriesOutputFolder> out =
        SeriesOutputFolder::Open(folder, SeriesOutputFolder::Lock::Take, error);
    // out stays local until the folder is accepted, so that each early return below closes it
    // again.
    if (!out) {
        return error;
    }
    // Under the lock the folder is looked at again: another program may have
    // written in it since it was surveyed.
    const FolderSurvey now = SurveyOpenFolder(*out, series, survey.recordText, survey.holdsSeries);
    // The second survey takes holdsSeries as its resume flag: a folder that was empty the first
    // time must still be empty. From here on its result counts, not the one handed in.
    if (!now.error.empty()) {
        return now.error;
    }
    if (now.firstIncomplete >= series.steps.size()) {
        return AllStepsCompleteText(series);
    }
    if (error = CheckFolderWritable(folder); !error.empty()) {
        return error;
    }
    // A resume leaves plan.json alone. In a new folder it is written before any document and
    // directly, not by the background writer, so that a failure is returned before anything is
    // measured.
    if (!now.holdsSeries) {
        if (error = out->Write(kSeriesRecordName, SeriesRecordText(planAsRun, series));
            !error.empty()) {
            return error;
        }
    }
    m_out = std::move(out);
    m_series = series;
    // The fits share this constant copy, so a later Start that overwrites m_series cannot change
    // it under a fit still running.
    m_seriesForFits = std::make_shared<const ResolvedSeries>(series);
    m_folder = folder;
    m_rows.clear();
    m_rowDocs.clear();
    m_doc = nullptr;
    m_writeFailed = false;
    m_runResult.reset();
    // The steps measured before keep their documents; the summary reads them
    // again and keeps what only it knew (when each started).
    const std::map<int, SummaryFacts> facts =
        ReadSummaryFacts(m_out->Read(kSummaryFileName).bytes.value_or(""));
    for (std::size_t i = 0; i < now.firstIncomplete; ++i) {
        const SeriesStep& step = series.steps[i];
        SummaryRow row;
        row.index = i;
        if (const auto known = facts.find(step.number); known != facts.end()) {
            row.startUtc = known->second.startUtc;
            row.note = known->second.note;
        }
        StepFile file = ReadStepFile(*m_out, series, step);
        // A document that can no longer be read leaves the row with empty readings; the row itself
        // is kept.
        if (file.doc) {
            row.readings = ReadStepResults(*file.doc, series);
        }
        m_rows.push_back(std::move(row));
        // m_rowDocs runs parallel to m_rows, with a null entry where steps are not fitted
        // together, so the two have to grow together. The document is moved away only after its
        // readings were taken.
        m_rowDocs.push_back(m_series.fit && m_series.fit->together ? std::move(file.doc) : nullptr);
    }
    if (!m_writer) {
        m_writer = std::make_unique<BackgroundFileWriter>();
        m_fit = std::make_unique<TogetherFit>(
            [this, alive = std::weak_ptr<int>(m_alive)](std::uint64_t number,
                                                        std::vector<SummaryRow> fitted) {
                // On the fit's thread: the post reads this object only once
                // it is sure it is there.
                AfxHost().PostToUserInterface(
                    [this, alive, number, fitted = std::move(fitted)]() mutable {
                        if (alive.lock()) {
                            OnRowsFitted(number, std::move(fitted));
                        }
                    });
            });
    }
    m_active = true;
    // The old steps are fitted for display only: with false no summary is owed, and the result
    // just goes to the site.
    FitRowsAgain(false);
    // The two clocks are read side by side, so that a step's start in clock milliseconds can be
    // turned into wall time later.
    m_wallAnchor = std::chrono::system_clock::now();
    m_clockAnchorMs = AfxClock().NowMs();
    m_current = now.firstIncomplete;
    m_device = SelectedDevice();
    m_run.Start(
        m_device,
        [this, first = now.firstIncomplete, reports = WorkerReports()](CUsbPort& link,
                                                                       std::stop_token stop) {
            // Stored before the measuring begins, because the reports wait in a Handover with this
            // token.
            m_workerStop = stop;
            return MeasureSeriesSteps(link, m_series, first, m_device, stop, reports);
        },
        [this](std::optional<int> result) { Finish(result); });
    Progress(SeriesMeasuringText(m_current, m_series.steps.size(), 0,
                                 m_series.steps[m_current].settings.m_nAverages));
    return "";
}

// These functions run on the worker. They read only the observer and the stop token directly;
// documents, rows and m_current are left to the posted tasks.
SeriesReports CSeriesRun::WorkerReports() {
    SeriesReports reports;
    reports.run.sequenceDone = [this](const SequenceOutcome& outcome) {
        Tell(m_observer.run.sequenceDone, outcome);
    };
    reports.run.averageDone = [this](const MeasuredAverage& average) {
        Tell(m_observer.run.averageDone, average);
        // Shared, because a stop can end the wait while the posted task still has to call Done; on
        // the worker's stack the object would be gone by then.
        const auto handover = std::make_shared<Handover>();
        m_run.Post(
            [this, average, handover] { OnAverage(average, [handover] { handover->Done(); }); });
        handover->Wait(m_workerStop);
    };
    reports.run.measuring = [this](int index) {
        Tell(m_observer.run.measuring, index);
        m_run.Post([this, index] {
            Progress(SeriesMeasuringText(m_current, m_series.steps.size(), index,
                                         m_series.steps[m_current].settings.m_nAverages));
        });
    };
    reports.run.waiting = [this](int done, unsigned secondsLeft) {
        m_run.Post([this, done, secondsLeft] {
            Progress(SeriesWaitingText(m_current, m_series.steps.size(), done,
                                       m_series.steps[m_current].settings.m_nAverages,
                                       secondsLeft));
        });
    };
    // Uses the index it is given, because m_current still names the step before until the next one
    // has started.
    reports.waiting = [this](std::size_t index, unsigned secondsLeft) {
        m_run.Post([this, index, secondsLeft] {
            Progress(SeriesStartsInText(index, m_series.steps.size(), secondsLeft));
        });
    };
    reports.stepStarted = [this](std::size_t index, std::uint64_t startMs, double lateS,
                                 const RunPlan& plan) {
        Tell(m_observer.stepStarted, index, startMs, lateS, plan);
        // Posted without a wait, so this relies on posts being handled in order: OnAverage needs
        // the document that OnStepStarted opens.
        m_run.Post(
            [this, index, startMs, lateS, plan] { OnStepStarted(index, startMs, lateS, plan); });
    };
    reports.stepEnded = [this](std::size_t index, int result) {
        Tell(m_observer.stepEnded, index, result);
        const auto handover = std::make_shared<Handover>();
        m_run.Post([this, index, result, handover] {
            OnStepEnded(index, result, [handover] { handover->Done(); });
        });
        // Holds the worker back, so that the next step does not begin before this one's last write
        // is done and its row added.
        handover->Wait(m_workerStop);
    };
    return reports;
}

void CSeriesRun::OnStepStarted(std::size_t index, std::uint64_t startMs, double lateS,
                               const RunPlan& plan) {
    const SeriesStep& step = m_series.steps[index];
    m_current = index;
    m_currentRow = SummaryRow{};
    m_currentRow.index = index;
    // With the anchors at 12:00:00 and 5000 ms, a start at 65000 ms gives 12:01:00.
    m_currentRow.startUtc =
        IsoUtcText(m_wallAnchor + std::chrono::milliseconds(startMs - m_clockAnchorMs));
    m_currentRow.note = lateS > 0 ? LateStartNote(lateS) : std::string();
    m_step.reset();
    m_doc = m_site.OpenStepDocument(step, PathInFolder(m_folder, step.FileName(m_series.name)));
    // The flag makes the outcome a failure even though a stop is requested, and m_step stays
    // empty, so averages still on their way are not stored.
    if (!m_doc) {
        m_writeFailed = true;
        m_run.RequestStop();
        return;
    }
    PrepareStepDocument(*m_doc, step);
    DocumentRunHooks hooks;
    hooks.averageStored = [this](CWQDDoc& doc) { OnAverageStored(doc); };
    m_step = std::make_unique<DocumentRun>(std::move(hooks));
    // Comes last, because the hook set above uses m_doc and m_current.
    m_step->BeginOn(m_run, *m_doc, plan);
}

// handled must be called, or the worker waits until the series is stopped. It is parked in
// m_averageWritten, from where OnAverageStored passes it on to the write; if it is still there
// after the store, no write was begun and it is called here. The exchange empties the member
// first, so it runs only once.
void CSeriesRun::OnAverage(const MeasuredAverage& average, std::function<void()> handled) {
    m_averageWritten = std::move(handled);
    if (m_step && m_step->IsActive() && !m_writeFailed) {
        m_step->StoreAverage(average);
    }
    if (m_averageWritten) {
        std::exchange(m_averageWritten, {})();  // nothing to write
    }
}

void CSeriesRun::OnAverageStored(CWQDDoc& doc) {
    // Set before the document is stored, because a file counts as a step's document only when its
    // details name the series and the step. m_current counts from zero, the step number from one.
    doc.m_details.SetSeries(m_series.name, static_cast<int>(m_current) + 1);
    if (WriteStepDocument(std::exchange(m_averageWritten, {}))) {
        m_site.StepDocumentChanged(doc);
    }
}

// The document is turned into bytes on this thread, so the writer never touches the document
// itself. thenWritten is called in either case: at once when storing fails, otherwise after the
// write, whether that worked or not.
bool CSeriesRun::WriteStepDocument(std::function<void()> thenWritten) {
    std::string bytes;
    if (!m_doc->StoreToMemory(bytes)) {
        if (thenWritten) {
            thenWritten();
        }
        return false;
    }
    // The document is as its file will be; should the write fail, it is
    // modified again while the series still writes it.
    WriteFile(m_series.steps[m_current].FileName(m_series.name), std::move(bytes),
              [this, doc = m_doc, thenWritten = std::move(thenWritten)](bool written) {
                  // By the time the write is done the document may have been handed back to the
                  // site, so the pointer is compared before it is used.
                  if (!written && m_doc == doc) {
                      doc->SetModifiedFlag(true);
                  }
                  if (thenWritten) {
                      thenWritten();
                  }
              });
    // The failure handler is posted to this thread and so runs after this line; it can set the
    // flag again without being undone here.
    m_doc->SetModifiedFlag(false);
    return true;
}

void CSeriesRun::OnStepEnded(std::size_t index, int result, std::function<void()> handled) {
    if (m_step && m_step->IsActive()) {
        // The step's details get its end and outcome: stopped by the user, or
        // ended early by a failure the series reports itself.
        m_step->End(result);
    }
    // The step's line waits for its document's last write.
    SummaryRow row = m_currentRow;
    row.index = index;
    // Holds its own copy of the row, since m_currentRow may belong to another step when the write
    // is done. The worker is released only after the row was added.
    const auto addRow = [this, row, handled = std::move(handled)] {
        AddStepRow(row);
        handled();
    };
    // Taken before m_doc is cleared below. Without an average stored in this run there is nothing
    // to write, and the row is added at once from what the folder holds.
    const bool writing = m_doc && m_step && m_step->AveragesStored() > 0;
    if (writing) {
        WriteStepDocument(addRow);
    }
    if (m_doc) {
        // The last write may still be under way, but it works on bytes already taken from the
        // document, so the site can have it back.
        m_site.StepDocumentDone(*m_doc);
        m_doc = nullptr;
    }
    if (!writing) {
        addRow();
    }
}

void CSeriesRun::AddStepRow(SummaryRow row) {
    // The summary says what the folder holds: a step whose last averages
    // could not be written counts with those that were, and a step without a
    // document has no line. Stopped before its first average, the document of
    // an earlier attempt stays, and so does its line.
    StepFile saved = ReadStepFile(*m_out, m_series, m_series.steps[row.index]);
    if (!saved.doc) {
        return;
    }
    row.readings = ReadStepResults(*saved.doc, m_series);
    const bool together = m_series.fit && m_series.fit->together;
    m_rows.push_back(std::move(row));
    // Kept for the fits of the steps together that follow.
    m_rowDocs.push_back(together ? std::move(saved.doc) : nullptr);
    // With steps fitted together, the new step can change the fit of the earlier rows too, so the
    // summary waits for the result.
    if (together) {
        FitRowsAgain(true);
    } else {
        WriteSummary();
    }
}

void CSeriesRun::FitRowsAgain(bool writeSummary) {
    if (!m_series.fit || !m_series.fit->together || m_rows.empty()) {
        return;
    }
    // Keeps the number of the newest request, which OnRowsFitted uses to tell the latest result
    // from an overtaken one. The debt for the summary stays until that result comes, or until the
    // destructor pays it.
    m_fitAsked = m_fit->Fit(m_seriesForFits, m_rowDocs, m_rows);
    m_summaryOwed = writeSummary;
}

void CSeriesRun::OnRowsFitted(std::uint64_t number, std::vector<SummaryRow> fitted) {
    m_fitDone = number;
    // Rows are only ever added: the fitted ones are the first of them.
    for (std::size_t i = 0; i < fitted.size() && i < m_rows.size(); ++i) {
        // Only the fit is taken over. When three rows were fitted and a fourth was added
        // meanwhile, the first three are updated and the fourth waits for its own request.
        m_rows[i].readings.fit = std::move(fitted[i].readings.fit);
    }
    // An overtaken result updates the rows but is neither written nor shown, as a newer one is on
    // its way.
    if (number == m_fitAsked) {
        if (std::exchange(m_summaryOwed, false)) {
            WriteSummary();
        } else {
            m_site.SummaryChanged(m_rows);
        }
    }
    EndWhenDone();
}

void CSeriesRun::WriteSummary() {
    WriteFile(kSummaryFileName, SummaryText(m_series, m_rows), [this](bool written) {
        if (written) {
            m_site.SummaryChanged(m_rows);
        }
    });
}

void CSeriesRun::Finish(std::optional<int> result) {
    // The worker is through, but writes or a fit may still be outstanding, so the result is kept
    // until EndWhenDone can use it.
    m_runResult = result;
    EndWhenDone();
}

// Called after each event that could be the last one awaited, in whatever order they come.
// Clearing m_active lets it act once per series.
void CSeriesRun::EndWhenDone() {
    if (!m_active || !m_runResult || m_writesInFlight > 0 || m_fitDone != m_fitAsked) {
        return;
    }
    m_active = false;
    // The folder is free for the next series.
    m_out.reset();
    m_site.SeriesProgress("", static_cast<int>(m_rows.size()),
                          static_cast<int>(m_series.steps.size()));
    m_site.SeriesEnded(Outcome(*m_runResult));
}

SeriesOutcome CSeriesRun::Outcome(std::optional<int> result) const {
    const std::size_t complete = [this] {
        std::size_t count = 0;
        for (const SummaryRow& row : m_rows) {
            count += row.readings.averagesDone >= m_series.steps[row.index].settings.m_nAverages;
        }
        return count;
    }();
    std::string where = "after " + std::to_string(complete) + " of " +
                        std::to_string(m_series.steps.size()) + " steps";
    // Only the last row is described as partial. With three steps of 8 averages, stopped after 5
    // of the second, the text reads "after 1 of 3 steps and 5 of 8 averages of step 2".
    if (!m_rows.empty() && complete < m_rows.size()) {
        const SummaryRow& partial = m_rows.back();
        where += " and " +
                 AveragesOf(partial.readings.averagesDone,
                            m_series.steps[partial.index].settings.m_nAverages) +
                 " of step " + std::to_string(partial.index + 1);
    }
    // Tested before the stop, because a failed write requests a stop itself and would otherwise be
    // reported as one. The text is empty here: WriteFile has already shown the message of a failed
    // write.
    if (!result || m_writeFailed) {
        return {SeriesEnd::Failed, ""};
    }
    if (m_run.StopWasRequested()) {
        return {SeriesEnd::Stopped, "Series stopped " + where + "."};
    }
    if (*result != kSequenceOk) {
        return {SeriesEnd::Failed,
                SequenceFailureText(*result) + " The series was stopped " + where + "."};
    }
    return {SeriesEnd::Complete, "Series complete: " + std::to_string(m_series.steps.size()) +
                                     " steps in " + m_folder + "."};
}

void CSeriesRun::RequestStop() {
    m_run.RequestStop();
}

void CSeriesRun::Wait() {
    // Keeps handling posted tasks while it waits, because the series ends through tasks posted to
    // this very thread; blocking it would hold them up.
    AfxHost().ProcessUntil([this] { return !m_active; });
}

void CSeriesRun::Progress(const std::string& text) {
    m_site.SeriesProgress(text, static_cast<int>(m_rows.size()),
                          static_cast<int>(m_series.steps.size()));
}

void CSeriesRun::WriteFile(const std::string& name, std::string content,
                           std::function<void(bool)> written) {
    // Raised here and lowered in the posted task, both on the user-interface thread, so no lock is
    // needed.
    ++m_writesInFlight;
    // The folder stays open until every write asked for is done.
    m_writer->Replace(
        name, std::move(content),
        [out = m_out.get(), name](std::string_view bytes) { return out->Write(name, bytes); },
        [this, written = std::move(written)](const std::string& error) {
            PostBack([this, error, written] {
                --m_writesInFlight;
                // Only the first failure is shown. The flag is set before the message box, which
                // may let other posted tasks run while it is open.
                if (!error.empty() && !m_writeFailed) {
                    m_writeFailed = true;
                    AfxMessageBox(error);
                    m_run.RequestStop();
                }
                if (written) {
                    // Called after a failure as well, since a worker may be waiting in a Handover
                    // for it.
                    written(error.empty());
                }
                // Comes after written, which may ask for another write, such as the summary after
                // a step's document; that raises the count again before it is tested.
                EndWhenDone();
            });
        });
}

void CSeriesRun::PostBack(std::function<void()> task) {
    // The weak pointer expires with the object, so a task that arrives later is dropped instead of
    // using a destroyed object.
    AfxHost().PostToUserInterface([alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (alive.lock()) {
            task();
        }
    });
}
