// wqd.series: a series of measurements as its plan describes it, measured
// through the series core (CSeriesRun) as `wqdtool series` measures it, into
// its output folder under the folder's rules (its lock, the steps' files
// written atomically, a link at a step's name replaced, never followed). The
// caller's thread is the series' user-interface thread. What it returns is
// what the folder holds: the steps' documents and summary.csv's rows.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <charconv>
#include <filesystem>
#include <set>

#include "device/bridge_selection.h"
#include "python/bindings.h"
#include "python/caller_thread.h"
#include "python/document_object.h"
#include "python/path_argument.h"
#include "python/run_events.h"
#include "record/document_io.h"
#include "series/headless_series_site.h"
#include "series/plan_json.h"
#include "series/series_folder.h"
#include "series/series_preparation.h"
#include "series/series_run.h"
#include "series/series_summary.h"

namespace py = pybind11;

namespace wqdpython {

namespace {

// What wqd.series returns.
struct SeriesResult {
    std::string folder;
    py::list documents;
    py::list rows;
    py::dict outcome;
};

// The series of the caller: each step's beginning and each average stored
// become progress events.
class CallerSeriesSite : public HeadlessSeriesSite {
public:
    // Both references are kept, not copied, so events and series must outlive the site. The onOpen
    // hook holds this as well, so the site has to stay at its address.
    CallerSeriesSite(ProgressEvents& events, const ResolvedSeries& series)
        : m_events(events), m_series(series) {
        onOpen = [this](const SeriesStep& step, const std::string& path) {
            StepBegins(step, path);
        };
    }

    // Counts on StepBegins having run for the step, for m_step and m_planned come from there. The
    // readouts are computed here, while doc holds this average, and the queued function carries
    // copies of them, so a later average cannot alter an event still waiting.
    void StepDocumentChanged(CWQDDoc& doc) override {
        std::function<py::dict()> average = AverageEvent(doc, m_planned);
        std::vector<std::pair<double, std::optional<double>>> readouts;
        for (const double time : m_series.readoutsUs) {
            // A time without a running average leaves the optional empty. The pair stays in the
            // list, so the time still gets its key, with None as its value.
            readouts.emplace_back(time, RunningAverageAt(doc, time));
        }
        m_events.Add([average = std::move(average), step = m_step, readouts = std::move(readouts)] {
            py::dict event = average();
            event["step"] = step;
            py::dict values;
            for (const auto& [time, value] : readouts) {
                values[py::float_(time)] = value ? py::object(py::float_(*value)) : py::none();
            }
            event["readouts"] = values;
            return event;
        });
    }

private:
    // Sets the step's number and planned averages before queuing its event, because
    // StepDocumentChanged reads both for the averages that follow. The lambda takes values instead
    // of this, so an event delivered after the next step has begun still names its own step.
    void StepBegins(const SeriesStep& step, const std::string& path) {
        m_step = step.number;
        m_planned = step.settings.m_nAverages;
        m_events.Add([number = step.number, steps = static_cast<int>(m_series.steps.size()),
                      label = step.label, path, planned = m_planned] {
            py::dict event;
            event["event"] = "step";
            event["step"] = number;
            event["steps"] = steps;
            event["label"] = label;
            event["file"] = path;
            event["planned"] = planned;
            return event;
        });
    }

    ProgressEvents& m_events;
    const ResolvedSeries& m_series;
    int m_step = 0;
    int m_planned = 0;
};

// A plan's message names the step and the field itself.
void NoField(py::object& error) {
    error.attr("field") = py::none();
}

// The plan of a .wqdseries path, or of a dict written as its JSON (whose
// messages name the lines of json.dumps(plan, indent=2)); a relative base
// file is taken from the plan's folder, for a dict the working folder.
PlanFileReading ReadPlan(const py::object& plan, std::string& planFolder) {
    // A dict goes through Python's own json module, so a value that json cannot write raises from
    // there, before the plan is read. planFolder is left as the caller passed it.
    if (py::isinstance<py::dict>(plan)) {
        const std::string text = py::module_::import("json")
                                     .attr("dumps")(plan, py::arg("indent") = 2)
                                     .cast<std::string>();
        PlanReading reading = ReadSeriesPlan(text);
        return {std::move(reading.plan), std::move(reading.error)};
    }
    const std::filesystem::path path =
        PathArgument(plan, "a plan is a .wqdseries path or a dict (None with resume=True)");
    // For "runs/a.wqdseries" this gives "runs"; for a bare "a.wqdseries" it is empty, the same as
    // for a dict.
    planFolder = path.parent_path().string();
    return ReadSeriesPlanFile(path.string());
}

// The series, checked before anything is measured: the plan (or, with resume
// and no plan, the series the folder holds) and the folder. A plan that
// cannot be read or run raises wqd.SettingsError, a folder the series may
// not use wqd.FileError, each with the program's message.
PreparedSeries Prepare(const py::object& plan, const std::string& folder, bool resume) {
    // Without a plan, resume decides between a TypeError and the recorded series, where a failure
    // is a FileError whatever its cause, since the caller gave no plan to blame. A given plan is
    // read and checked against the folder, with or without resume.
    if (plan.is_none()) {
        if (!resume) {
            throw py::type_error("a series needs its plan: a .wqdseries path or a dict");
        }
        PreparedSeries prepared = PrepareRecordedSeries(folder);
        if (!prepared.Ok()) {
            throw FileError(prepared.error);
        }
        return prepared;
    }
    std::string planFolder;
    const PlanFileReading reading = ReadPlan(plan, planFolder);
    if (!reading.error.empty()) {
        RaiseModuleError("SettingsError", reading.error, NoField);
    }
    // Steps take their settings from the plan's base file, else from a new
    // document's (never the user's profile).
    const std::unique_ptr<CWQDDoc> defaults = NewDocument();
    defaults->KeepSettingsOutOfProfile();
    PreparedSeries prepared = PrepareSeries(reading.plan, planFolder, StepSettings::Of(*defaults),
                                            RunOptions{}, folder, resume);
    if (!prepared.Ok()) {
        // PrepareSeries reports one message for two kinds of failure. If it is the survey's own
        // message, the folder is at fault and FileError is raised; otherwise the caller gets
        // SettingsError. The texts themselves are compared, so prepared.error must carry the
        // survey's message unchanged.
        if (prepared.error == prepared.survey.error) {
            throw FileError(prepared.error);
        }
        RaiseModuleError("SettingsError", prepared.error, NoField);
    }
    return prepared;
}

// A cell of summary.csv: None when empty, a number in a number's column.
py::object CellValue(const std::string& column, const std::string& text) {
    // These columns stay text even when they look like numbers: a step labelled "12" gives the str
    // "12", not the int 12. A new text column of the summary has to be added here.
    static const std::set<std::string> kTextColumns{"label",  "file", "start_utc",
                                                    "status", "note", "fit_note"};
    if (text.empty()) {
        return py::none();
    }
    if (kTextColumns.count(column) == 0) {
        const char* end = text.data() + text.size();
        long long integer = 0;
        // The whole text must be consumed to give an int. "3" becomes 3; in "0.25" the reading
        // stops at the point, so the double is tried and gives 0.25. A whole number too large for
        // long long also falls through to the double.
        if (const auto read = std::from_chars(text.data(), end, integer);
            read.ec == std::errc() && read.ptr == end) {
            return py::int_(integer);
        }
        double number = 0.0;
        if (const auto read = std::from_chars(text.data(), end, number);
            read.ec == std::errc() && read.ptr == end) {
            return py::float_(number);
        }
    }
    return py::str(text);
}

// summary.csv as the folder holds it: a dict per line by the header's columns.
py::list SummaryRows(const std::string& folder) {
    py::list rows;
    const std::optional<std::string> text = ReadWholeFile(PathInFolder(folder, kSummaryFileName));
    if (!text) {
        return rows;
    }
    std::vector<std::string> header;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        // A last line without a line feed runs to the end of the text; start then lies past the
        // size and ends the loop.
        if (end == std::string::npos) {
            end = text->size();
        }
        const std::vector<std::string> fields = SplitCsvLine(text->substr(start, end - start));
        start = end + 1;
        if (header.empty()) {
            header = fields;
            continue;
        }
        py::dict row;
        // The shorter of the two lengths decides: fields beyond the header are dropped, and a
        // short line gives a dict without the last columns.
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) {
            row[py::str(header[i])] = CellValue(header[i], fields[i]);
        }
        rows.append(row);
    }
    return rows;
}

// Reads the folder afresh instead of taking documents from the run, so it belongs after the series
// has ended. Steps completed in an earlier run appear too, as far as the summary lists them.
SeriesResult ResultOf(const std::string& folder, const EndWords& outcome) {
    SeriesResult result{folder, py::list(), SummaryRows(folder), OutcomeEvent(outcome)};
    for (const py::handle row : result.rows) {
        const py::object file = row.cast<py::dict>()["file"];
        // A row whose file cell is empty has None here and gets no document, so documents can be
        // shorter than rows.
        if (!file.is_none()) {
            result.documents.append(
                py::cast(OpenDocumentObject(PathInFolder(folder, file.cast<std::string>()))));
        }
    }
    return result;
}

const char* EndWord(SeriesEnd end) {
    switch (end) {
        case SeriesEnd::Complete:
            return "completed";
        case SeriesEnd::Stopped:
            return "stopped";
        case SeriesEnd::Failed:
            break;
    }
    return "failed";
}

// Checks the plan and folder, warns, measures while the calling thread waits, then reads the
// folder back. Locals are destroyed in reverse order, so events and prepared outlive the site that
// refers to them, and run outlives the wait whose lambdas capture it.
py::object Series(const py::object& plan, const std::filesystem::path& folderPath,
                  const std::string& device, bool resume, const py::object& progress) {
    const std::string folder = folderPath.string();
    CallerThread caller;
    PrepareToMeasure(device);
    const PreparedSeries prepared = Prepare(plan, folder, resume);
    for (const std::string& note : prepared.survey.notes) {
        WarnOfMeasurement(note);
    }
    ProgressEvents events(progress);
    // firstIncomplete is an index into the steps: with 5 steps, 4 means the last one is still to
    // measure and 5 that none is. In that case no run is started, and the outcome is the one event
    // delivered.
    if (prepared.survey.firstIncomplete >= prepared.series.steps.size()) {
        const EndWords words{"completed", AllStepsCompleteText(prepared.series)};
        events.Add([words] { return OutcomeEvent(words); });
        events.Deliver();
        return py::cast(ResultOf(folder, words));
    }

    CallerSeriesSite site(events, prepared.series);
    CSeriesRun run(site);
    std::string error;
    {
        // The braces end blocked's life once Start returns, so it covers the threads begun in
        // Start and not the waiting that follows.
        const StopSignalsBlockedInNewThreads blocked;
        error = run.Start(prepared.planAsRun, prepared.series, folder, prepared.survey);
    }
    // A series that did not start gives no outcome event and no result, just the message.
    if (!error.empty()) {
        throw FileError(error);
    }
    CallerWait wait(
        caller.Host(), [&run] { return !run.IsActive(); }, [&run] { run.RequestStop(); });
    wait.UntilOver(events);

    // A site that recorded no outcome counts as failed, with no text.
    const SeriesOutcome ended = site.Outcome().value_or(SeriesOutcome{SeriesEnd::Failed, ""});
    const RunEnding ending = EndingOf({EndWord(ended.end), ended.text}, caller);
    // Built from ending.words and not from ended, so that .outcome agrees with what EndingOf makes
    // of the caller's state. It has to come before Conclude, which is given the result for an
    // exception to carry as .series.
    const py::object result = py::cast(ResultOf(folder, ending.words));
    Conclude(ending, events, wait, "series", result);
    return result;
}

}  // namespace

// Registers SeriesResult along with the function, because py::cast in Series fails for a type
// pybind11 does not know. The attributes are read-only, yet the lists themselves can be changed
// from Python.
void BindSeries(py::module_& module) {
    py::class_<SeriesResult>(module, "SeriesResult",
                             R"(A series' output folder as wqd.series left it.

.folder: the output folder. .documents: each measured step's wqd.Document as
the folder holds it, in step order. .rows: the lines of the folder's
summary.csv, one dict each by its columns (step, label, file, start_utc,
status "complete" or "partial", averages_done, averages_planned, the fields
the ladders vary, signal_min ... background_max, readout_T_us, with the plan's
fit its parameters with "_se" their standard errors, tau in µs, rms,
r_squared, fit_note; note), numbers as numbers and None where empty.
.outcome: the outcome event, {"event": "outcome", "end", "text"}.)")
        .def_readonly("folder", &SeriesResult::folder)
        .def_readonly("documents", &SeriesResult::documents)
        .def_readonly("rows", &SeriesResult::rows)
        .def_readonly("outcome", &SeriesResult::outcome)
        .def("__repr__", [](const SeriesResult& result) {
            // py::repr quotes the folder, so the text reads like "wqd.SeriesResult 'runs/a': 3
            // steps measured, stopped". The count is that of the rows, partial steps included.
            return "<wqd.SeriesResult " + py::repr(py::str(result.folder)).cast<std::string>() +
                   ": " + std::to_string(py::len(result.rows)) + " steps measured, " +
                   result.outcome["end"].cast<std::string>() + ">";
        });

    module.def("series", &Series, py::arg("plan"), py::arg("folder"), py::arg("device") = "sim",
               py::arg("resume") = false, py::arg("progress") = py::none(),
               R"(Measures the series of runs a plan describes into folder, as
`wqdtool series PLAN -d FOLDER` does (docs/series.md), and returns a
wqd.SeriesResult: the steps' documents and summary.csv's rows.

plan: the path of a .wqdseries file, or a dict of the same JSON (its
relative base file taken from the working folder); with resume=True, None
continues the series the folder holds. Steps take their settings from the
plan's base file, else from a new document's (never the user's profile).
folder: must be empty (it is made when missing); resume=True continues the
series it holds with its first incomplete step, the completed steps left as
they are. The series holds the folder's lock while it runs.
device: as for wqd.measure.
progress: called on this thread with each event, a dict: {"event": "step",
"step", "steps", "label", "file", "planned"} as a step begins, after each
average {"event": "average", "step", "number", "planned", "time_us", "mean",
"readouts"} (readouts: the running average at the plan's readout times, µs,
None outside the points), and last {"event": "outcome", "end": "completed"
| "stopped" | "failed", "text"}.

Ctrl+C (KeyboardInterrupt) stops the series as Stop does, keeping the
completed steps and the completed averages of the current one: the
KeyboardInterrupt is raised once the series is over, with the
wqd.SeriesResult as its .series; resume=True continues it. So is an
exception raised by progress. Raises wqd.SettingsError with the program's
message for a plan that cannot be read or run (settings out of the form's
limits: "Step 1 (m_nAverages): Please enter an integer between 1 and 10."),
wqd.FileError for a folder the series may not use (not empty, another
series' lock), wqd.MeasurementError with .series when the series failed
("Can't connect to device", a file that could not be written). What the
folder held that the series replaces is a wqd.MeasurementWarning.)");
}

}  // namespace wqdpython
