#include "series/series_run.h"

#include "acquisition/handover.h"
#include "device/sequence_exchange.h"
#include "framework/clock.h"
#include "framework/host.h"
#include "record/wqddoc.h"
#include "series/series_record.h"
#include "series/step_run_plan.h"

namespace {

std::string StepOf(std::size_t step, std::size_t steps) {
    return "Step " + std::to_string(step + 1) + " of " + std::to_string(steps);
}

std::string AveragesOf(int done, int averages) {
    return std::to_string(done) + " of " + std::to_string(averages) + " averages";
}

template <class Observer, class... Args>
void Tell(const Observer& observer, const Args&... args) {
    if (observer) {
        observer(args...);
    }
}

}  // namespace

std::string SeriesMeasuringText(std::size_t step, std::size_t steps, int index, int averages) {
    return StepOf(step, steps) + " · average " + std::to_string(index + 1) + " of " +
           std::to_string(averages);
}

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

std::string SeriesLossPlace(std::size_t index, const LinkLoss& loss) {
    return "step " + std::to_string(index + 1) + ", " + LossPlace(loss);
}

std::string SeriesLostText(std::size_t index, const LinkLoss& loss, unsigned secondsLost) {
    return InstrumentLostText(SeriesLossPlace(index, loss), loss.reason, secondsLost);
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
    if (!out) {
        return error;
    }
    // Under the lock the folder is looked at again: another program may have
    // written in it since it was surveyed.
    const FolderSurvey now = SurveyOpenFolder(*out, series, survey.recordText, survey.holdsSeries);
    if (!now.error.empty()) {
        return now.error;
    }
    const std::size_t first = now.firstIncomplete;
    if (first >= series.steps.size()) {
        return AllStepsCompleteText(series);
    }
    if (error = CheckFolderWritable(folder); !error.empty()) {
        return error;
    }
    if (!now.holdsSeries) {
        if (error = out->Write(kSeriesRecordName, SeriesRecordText(planAsRun, series));
            !error.empty()) {
            return error;
        }
    }
    m_out = std::move(out);
    m_series = series;
    m_seriesForFits = std::make_shared<const ResolvedSeries>(series);
    m_folder = folder;
    m_rows.clear();
    m_rowDocs.clear();
    m_doc = nullptr;
    m_writeFailed = false;
    m_runResult.reset();
    m_lost.reset();
    m_earlyLosses.clear();
    m_skipped = 0;
    m_skipTo = kNoSkip;
    // The steps measured before keep their documents; the summary reads them
    // again and keeps what only it knew (when each started, a repeat's
    // figure).
    const std::map<int, SummaryFacts> facts =
        ReadSummaryFacts(m_out->Read(kSummaryFileName).bytes.value_or(""));
    for (std::size_t i = 0; i < first; ++i) {
        const SeriesStep& step = series.steps[i];
        SummaryRow row;
        row.index = i;
        if (const auto known = facts.find(step.number); known != facts.end()) {
            row.startUtc = known->second.startUtc;
            row.note = known->second.note;
            row.until = known->second.until;
        }
        StepFile file = ReadStepFile(*m_out, series, step);
        if (!file.doc && step.until) {
            // A run its repeat's target made unneeded.
            ++m_skipped;
            continue;
        }
        if (file.doc) {
            row.readings = ReadStepResults(*file.doc, series);
        }
        m_rows.push_back(std::move(row));
        m_rowDocs.push_back(KeepsDocument(step) ? std::move(file.doc) : nullptr);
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
    if (!m_untilFit) {
        m_untilFit = std::make_unique<FitThread>();
    }
    m_active = true;
    FitRowsAgain(false);
    m_wallAnchor = std::chrono::system_clock::now();
    m_clockAnchorMs = AfxClock().NowMs();
    m_current = first;
    m_device = SelectedDevice();
    m_run.Start(
        m_device,
        [this, first, reports = WorkerReports()](CUsbPort& link, std::stop_token stop) {
            m_workerStop = stop;
            return MeasureSeriesSteps(link, m_series, first, m_device, stop, reports);
        },
        [this](std::optional<int> result) { Finish(result); });
    Progress(SeriesMeasuringText(m_current, m_series.steps.size(), 0,
                                 m_series.steps[m_current].settings.m_nAverages));
    return "";
}

// The worker waits (Handover) until this thread has stored an average in its
// document and written the document, and until it has ended a step: a write
// that failed has stopped the series by then, so that nothing is measured
// after it.
SeriesReports CSeriesRun::WorkerReports() {
    SeriesReports reports;
    reports.run.sequenceDone = [this](const SequenceOutcome& outcome) {
        Tell(m_observer.run.sequenceDone, outcome);
    };
    reports.run.averageDone = [this](const MeasuredAverage& average) {
        Tell(m_observer.run.averageDone, average);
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
    reports.waiting = [this](std::size_t index, unsigned secondsLeft) {
        m_run.Post([this, index, secondsLeft] {
            Progress(SeriesStartsInText(index, m_series.steps.size(), secondsLeft));
        });
    };
    reports.stepStarted = [this](std::size_t index, std::uint64_t startMs, double lateS,
                                 const RunPlan& plan) {
        Tell(m_observer.stepStarted, index, startMs, lateS, plan);
        m_run.Post(
            [this, index, startMs, lateS, plan] { OnStepStarted(index, startMs, lateS, plan); });
    };
    reports.lost = [this](std::size_t index, const LinkLoss& loss) {
        Tell(m_observer.lost, index, loss);
        m_run.Post([this, index, loss] { OnInstrumentLost(index, loss); });
    };
    reports.stillLost = [this](std::size_t index, const LinkLoss& loss, unsigned secondsLost) {
        m_run.Post([this, index, loss, secondsLost] {
            Progress(SeriesLostText(index, loss, secondsLost));
        });
    };
    reports.back = [this](std::size_t index, const LinkLoss& loss) {
        Tell(m_observer.back, index, loss);
        m_run.Post([this, index, loss] { OnInstrumentBack(index, loss); });
    };
    reports.next = [this](std::size_t index) {
        const std::size_t skipTo = m_skipTo.exchange(kNoSkip);
        return skipTo != kNoSkip ? skipTo : index + 1;
    };
    reports.stepEnded = [this](std::size_t index, int result) {
        Tell(m_observer.stepEnded, index, result);
        const auto handover = std::make_shared<Handover>();
        m_run.Post([this, index, result, handover] {
            OnStepEnded(index, result, [handover] { handover->Done(); });
        });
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
    m_currentRow.startUtc =
        IsoUtcText(m_wallAnchor + std::chrono::milliseconds(startMs - m_clockAnchorMs));
    m_currentRow.note = lateS > 0 ? LateStartNote(lateS) : std::string();
    m_step.reset();
    m_doc = m_site.OpenStepDocument(step, PathInFolder(m_folder, step.FileName(m_series.name)));
    if (!m_doc) {
        m_writeFailed = true;
        m_run.RequestStop();
        return;
    }
    PrepareStepDocument(*m_doc, step);
    DocumentRunHooks hooks;
    hooks.averageStored = [this](CWQDDoc& doc) { OnAverageStored(doc); };
    m_step = std::make_unique<DocumentRun>(std::move(hooks));
    m_step->BeginOn(m_run, *m_doc, plan);
    if (m_earlyLossesStep == index) {
        for (const LinkLoss& loss : std::exchange(m_earlyLosses, {})) {
            m_step->InstrumentLost(loss);
            if (loss.backMs != 0) {
                m_step->InstrumentBack(loss);
            }
        }
    }
}

void CSeriesRun::OnInstrumentLost(std::size_t index, const LinkLoss& loss) {
    m_lost = loss;
    if (m_step && m_step->IsActive() && m_current == index) {
        m_step->InstrumentLost(loss);
    } else {
        // In the darkness before the step: its document comes once it begins.
        if (m_earlyLossesStep != index) {
            m_earlyLosses.clear();
        }
        m_earlyLossesStep = index;
        m_earlyLosses.push_back(loss);
    }
    Progress(SeriesLostText(index, loss, 0));
    m_site.InstrumentLost(index, loss);
}

void CSeriesRun::OnInstrumentBack(std::size_t index, const LinkLoss& loss) {
    m_lost.reset();
    if (m_step && m_step->IsActive() && m_current == index) {
        m_step->InstrumentBack(loss);
    } else if (m_earlyLossesStep == index && !m_earlyLosses.empty()) {
        m_earlyLosses.back().backMs = loss.backMs;
    }
    m_site.InstrumentBack(index, loss);
}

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
    doc.m_details.SetSeries(m_series.name, static_cast<int>(m_current) + 1);
    if (WriteStepDocument(std::exchange(m_averageWritten, {}))) {
        m_site.StepDocumentChanged(doc);
    }
}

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
                  if (!written && m_doc == doc) {
                      doc->SetModifiedFlag(true);
                  }
                  if (thenWritten) {
                      thenWritten();
                  }
              });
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
    const auto addRow = [this, row, handled = std::move(handled)] { AddStepRow(row, handled); };
    const bool writing = m_doc && m_step && m_step->AveragesStored() > 0;
    if (writing) {
        WriteStepDocument(addRow);
    }
    if (m_doc) {
        m_site.StepDocumentDone(*m_doc);
        m_doc = nullptr;
    }
    if (!writing) {
        addRow();
    }
}

bool CSeriesRun::KeepsDocument(const SeriesStep& step) const {
    return (m_series.fit && m_series.fit->together) || step.until;
}

void CSeriesRun::AddStepRow(SummaryRow row, const std::function<void()>& handled) {
    // The summary says what the folder holds: a step whose last averages
    // could not be written counts with those that were, and a step without a
    // document has no line. Stopped before its first average, the document of
    // an earlier attempt stays, and so does its line.
    const SeriesStep& step = m_series.steps[row.index];
    StepFile saved = ReadStepFile(*m_out, m_series, step);
    if (!saved.doc) {
        handled();
        return;
    }
    row.readings = ReadStepResults(*saved.doc, m_series);
    m_rows.push_back(std::move(row));
    // Kept for the fits of the steps together that follow.
    m_rowDocs.push_back(KeepsDocument(step) ? std::move(saved.doc) : nullptr);
    if (step.until) {
        FitRepeatAgain(m_rows.size() - 1, handled);
        return;
    }
    SummaryAgain();
    handled();
}

void CSeriesRun::SummaryAgain() {
    if (m_series.fit && m_series.fit->together) {
        FitRowsAgain(true);
    } else {
        WriteSummary();
    }
}

void CSeriesRun::FitRepeatAgain(std::size_t rowIndex, std::function<void()> handled) {
    const std::size_t step = m_rows[rowIndex].index;
    const auto [begin, end] = m_series.RepeatOf(step);
    std::vector<std::shared_ptr<const CWQDDoc>> docs;
    std::vector<std::string> names;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const std::size_t index = m_rows[r].index;
        if (index >= begin && index < end && m_rowDocs[r] && m_rowDocs[r]->m_nAveragesDone > 0) {
            docs.push_back(m_rowDocs[r]);
            names.push_back(m_series.steps[index].FileName(m_series.name));
        }
    }
    m_repeatFitting = true;
    m_untilFit->Run([this, series = m_seriesForFits, docs = std::move(docs),
                     names = std::move(names), until = *m_series.steps[step].until, rowIndex,
                     handled = std::move(handled)] {
        std::vector<const CWQDDoc*> fitted;
        for (const auto& doc : docs) {
            fitted.push_back(doc.get());
        }
        UntilReading reading =
            fitted.empty() ? UntilReading{std::nullopt, "no run of the repeat has data", false}
                           : FitRepeatsTogether(*series, fitted, names, until);
        PostBack([this, rowIndex, reading = std::move(reading), handled] {
            OnRepeatFitted(rowIndex, reading, handled);
        });
    });
}

void CSeriesRun::OnRepeatFitted(std::size_t rowIndex, const UntilReading& reading,
                                const std::function<void()>& handled) {
    m_repeatFitting = false;
    SummaryRow& row = m_rows[rowIndex];
    row.until = reading;
    const std::size_t end = m_series.RepeatOf(row.index).second;
    if (reading.reached && row.index + 1 < end) {
        // The repeat's other runs are not needed: the series goes on after it.
        m_skipped += end - row.index - 1;
        m_skipTo = end;
    }
    SummaryAgain();
    handled();
    EndWhenDone();
}

void CSeriesRun::FitRowsAgain(bool writeSummary) {
    if (!m_series.fit || !m_series.fit->together || m_rows.empty()) {
        return;
    }
    m_fitAsked = m_fit->Fit(m_seriesForFits, m_rowDocs, m_rows);
    m_summaryOwed = writeSummary;
}

void CSeriesRun::OnRowsFitted(std::uint64_t number, std::vector<SummaryRow> fitted) {
    m_fitDone = number;
    // Rows are only ever added: the fitted ones are the first of them.
    for (std::size_t i = 0; i < fitted.size() && i < m_rows.size(); ++i) {
        m_rows[i].readings.fit = std::move(fitted[i].readings.fit);
    }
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
    m_runResult = result;
    EndWhenDone();
}

void CSeriesRun::EndWhenDone() {
    if (!m_active || !m_runResult || m_writesInFlight > 0 || m_fitDone != m_fitAsked ||
        m_repeatFitting) {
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
    if (!m_rows.empty() && complete < m_rows.size()) {
        const SummaryRow& partial = m_rows.back();
        where += " and " +
                 AveragesOf(partial.readings.averagesDone,
                            m_series.steps[partial.index].settings.m_nAverages) +
                 " of step " + std::to_string(partial.index + 1);
    }
    if (!result || m_writeFailed) {
        return {SeriesEnd::Failed, ""};
    }
    if (m_run.StopWasRequested()) {
        return {SeriesEnd::Stopped, "Series stopped " + where + "."};
    }
    if (*result != kSequenceOk) {
        const std::string failure = m_lost ? NotBackText(*m_lost) : SequenceFailureText(*result);
        return {SeriesEnd::Failed, failure + " The series was stopped " + where + "."};
    }
    if (m_skipped > 0) {
        return {SeriesEnd::Complete,
                "Series complete: " + std::to_string(m_series.steps.size() - m_skipped) +
                    " steps in " + m_folder + "; " + std::to_string(m_skipped) +
                    " runs of repeats were not needed, their target reached."};
    }
    return {SeriesEnd::Complete, "Series complete: " + std::to_string(m_series.steps.size()) +
                                     " steps in " + m_folder + "."};
}

void CSeriesRun::RequestStop() {
    m_run.RequestStop();
}

void CSeriesRun::Wait() {
    AfxHost().ProcessUntil([this] { return !m_active; });
}

void CSeriesRun::Progress(const std::string& text) {
    m_site.SeriesProgress(text, static_cast<int>(m_rows.size()),
                          static_cast<int>(m_series.steps.size()));
}

void CSeriesRun::WriteFile(const std::string& name, std::string content,
                           std::function<void(bool)> written) {
    ++m_writesInFlight;
    // The folder stays open until every write asked for is done.
    m_writer->Replace(
        name, std::move(content),
        [out = m_out.get(), name](std::string_view bytes) { return out->Write(name, bytes); },
        [this, written = std::move(written)](const std::string& error) {
            PostBack([this, error, written] {
                --m_writesInFlight;
                if (!error.empty() && !m_writeFailed) {
                    m_writeFailed = true;
                    AfxMessageBox(error);
                    m_run.RequestStop();
                }
                if (written) {
                    written(error.empty());
                }
                EndWhenDone();
            });
        });
}

void CSeriesRun::PostBack(std::function<void()> task) {
    AfxHost().PostToUserInterface([alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (alive.lock()) {
            task();
        }
    });
}
