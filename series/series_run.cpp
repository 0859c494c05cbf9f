#include "series/series_run.h"

#include "acquisition/average_store.h"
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

CSeriesRun::CSeriesRun(ISeriesSite& site) : m_site(site) {}

CSeriesRun::~CSeriesRun() = default;

std::string CSeriesRun::Start(const SeriesPlan& planAsRun, const ResolvedSeries& series,
                              const std::string& folder, const FolderSurvey& survey) {
    if (m_run.IsActive() || AnyRunInProgress()) {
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
    if (now.firstIncomplete >= series.steps.size()) {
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
    m_folder = folder;
    m_rows.clear();
    m_doc = nullptr;
    m_writeFailed = false;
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
        if (const StepFile file = ReadStepFile(*m_out, series, step); file.doc) {
            row.readings = ReadStepResults(*file.doc, series);
        }
        m_rows.push_back(std::move(row));
    }
    FitRowsAgain();
    m_wallAnchor = std::chrono::system_clock::now();
    m_clockAnchorMs = AfxClock().NowMs();
    m_current = now.firstIncomplete;
    m_device = SelectedDevice();
    m_run.Start(
        m_device,
        [this, first = now.firstIncomplete, reports = WorkerReports()](CUsbPort& link,
                                                                       std::stop_token stop) {
            return MeasureSeriesSteps(link, m_series, first, stop, reports);
        },
        [this](std::optional<int> result) { Finish(result); });
    Progress(SeriesMeasuringText(m_current, m_series.steps.size(), 0,
                                 m_series.steps[m_current].settings.m_nAverages));
    return "";
}

SeriesReports CSeriesRun::WorkerReports() {
    SeriesReports reports;
    reports.run.sequenceDone = [this](const SequenceOutcome& outcome) {
        Tell(m_observer.run.sequenceDone, outcome);
    };
    reports.run.averageDone = [this](const MeasuredAverage& average) {
        Tell(m_observer.run.averageDone, average);
        m_run.Post([this, average] { OnAverage(average); });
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
    reports.stepStarted = [this](std::size_t index, std::uint64_t startMs, double lateS) {
        Tell(m_observer.stepStarted, index, startMs, lateS);
        m_run.Post([this, index, startMs, lateS] { OnStepStarted(index, startMs, lateS); });
    };
    reports.stepEnded = [this](std::size_t index, int result) {
        Tell(m_observer.stepEnded, index, result);
        m_run.Post([this, index] { OnStepEnded(index); });
    };
    return reports;
}

void CSeriesRun::OnStepStarted(std::size_t index, std::uint64_t startMs, double lateS) {
    const SeriesStep& step = m_series.steps[index];
    m_current = index;
    m_averagesStored = 0;
    m_stepPlan = MakeRunPlan(step.settings, m_series.options, kRevisionKeepingSeparations);
    m_currentRow = SummaryRow{};
    m_currentRow.index = index;
    m_currentRow.startUtc =
        IsoUtcText(m_wallAnchor + std::chrono::milliseconds(startMs - m_clockAnchorMs));
    m_currentRow.note = lateS > 0 ? LateStartNote(lateS) : std::string();
    m_doc = m_site.OpenStepDocument(step, PathInFolder(m_folder, step.FileName(m_series.name)));
    if (!m_doc) {
        m_writeFailed = true;
        m_run.RequestStop();
        return;
    }
    PrepareStepDocument(*m_doc, step);
    const RunOptions& options = m_series.options;
    m_runDetails.Begin(RunDetailsStart{DeviceValue(m_device), options.rateIndex, options.extTrigger,
                                       options.fallingEdge, options.pulseHeight,
                                       step.settings.m_nAverages});
}

void CSeriesRun::OnAverage(const MeasuredAverage& average) {
    if (!m_doc || m_writeFailed) {
        return;
    }
    StoreAverageInRecord(*m_doc, m_stepPlan, average);
    m_averagesStored = average.index + 1;
    m_runDetails.AverageStored(*m_doc, m_averagesStored, average.serialNumber,
                               average.deviceRevision);
    m_doc->m_details.SetSeries(m_series.name, static_cast<int>(m_current) + 1);
    if (WriteStepDocument()) {
        m_site.StepDocumentChanged(*m_doc);
    }
}

bool CSeriesRun::WriteStepDocument() {
    std::string bytes;
    const SeriesStep& step = m_series.steps[m_current];
    if (!m_doc->StoreToMemory(bytes) || !WriteFile(step.FileName(m_series.name), bytes)) {
        return false;
    }
    m_doc->SetModifiedFlag(false);
    return true;
}

void CSeriesRun::OnStepEnded(std::size_t index) {
    const SeriesStep& step = m_series.steps[index];
    if (m_doc && m_averagesStored > 0) {
        // The step's details get its end and outcome: stopped by the user, or
        // ended early by a failure the series reports itself.
        const bool stopped = m_run.StopWasRequested();
        const bool early = !stopped && m_averagesStored < step.settings.m_nAverages;
        m_runDetails.Finish(*m_doc, stopped,
                            early ? "The step ended before all its averages." : std::string());
        WriteStepDocument();
    }
    // The summary says what the folder holds: a step whose last averages
    // could not be written counts with those that were, and a step without a
    // document has no line. Stopped before its first average, the document of
    // an earlier attempt stays, and so does its line.
    if (const StepFile saved = ReadStepFile(*m_out, m_series, step); saved.doc) {
        m_currentRow.readings = ReadStepResults(*saved.doc, m_series);
    } else {
        m_currentRow.readings.averagesDone = -1;
    }
    if (m_doc) {
        m_site.StepDocumentDone(*m_doc);
        m_doc = nullptr;
    }
    if (m_currentRow.readings.averagesDone < 0) {
        return;
    }
    m_rows.push_back(m_currentRow);
    FitRowsAgain();
    if (WriteFile(kSummaryFileName, SummaryText(m_series, m_rows))) {
        m_site.SummaryChanged(m_rows);
    }
}

void CSeriesRun::FitRowsAgain() {
    if (!m_series.fit || !m_series.fit->together) {
        return;
    }
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    for (const SummaryRow& row : m_rows) {
        docs.push_back(ReadStepFile(*m_out, m_series, m_series.steps[row.index]).doc);
    }
    FitRowsTogether(m_series, docs, m_rows);
}

void CSeriesRun::Finish(std::optional<int> result) {
    // The folder is free for the next series.
    m_out.reset();
    m_site.SeriesProgress("", static_cast<int>(m_rows.size()),
                          static_cast<int>(m_series.steps.size()));
    m_site.SeriesEnded(Outcome(result));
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
    m_run.Wait();
}

void CSeriesRun::Progress(const std::string& text) {
    m_site.SeriesProgress(text, static_cast<int>(m_rows.size()),
                          static_cast<int>(m_series.steps.size()));
}

bool CSeriesRun::WriteFile(const std::string& name, const std::string& content) {
    const std::string error = m_out->Write(name, content);
    if (error.empty()) {
        return true;
    }
    if (!m_writeFailed) {
        m_writeFailed = true;
        AfxMessageBox(error);
        m_run.RequestStop();
    }
    return false;
}
