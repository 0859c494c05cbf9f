// wqd.measure and wqd.calibrate_offset: a run into a new document, or into a
// copy of the one the settings name, as the Start button and Calibrate
// offset run it (DocumentRun), planned and checked as `wqdtool measure`
// plans and checks it (PlanDocumentRun). The caller's thread is the run's
// user-interface thread: the document is stored in and told about there.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

#include "acquisition/document_run.h"
#include "acquisition/offset_calibration.h"
#include "acquisition/run_values.h"
#include "device/bridge_selection.h"
#include "python/bindings.h"
#include "python/caller_thread.h"
#include "python/document_object.h"
#include "python/path_argument.h"
#include "python/run_events.h"
#include "record/document_io.h"
#include "record/mode_names.h"
#include "record/run_fields.h"

namespace py = pybind11;

namespace wqdpython {

namespace {

constexpr int kRateCount = 4;  // the scope sampling rates, 0 to 3

// Joins the keys for the error text of OptionsOf. The loop relies on the modes being consecutive
// integers from ModeNormal to ModeScopeIntegrator; a mode outside that range would be missing from
// the message.
std::string ModeNames() {
    std::string names;
    for (int mode = ModeNormal; mode <= ModeScopeIntegrator; ++mode) {
        names += std::string(mode == ModeNormal ? "" : ", ") + ModeKey(mode);
    }
    return names;
}

// Takes only a real Python bool. Truthiness is not used, so 1, "yes" or None raises TypeError
// instead of quietly switching a flag.
bool FlagOption(const std::string& name, const py::handle& value) {
    if (!py::isinstance<py::bool_>(value)) {
        throw py::type_error("the option " + name + " is True or False");
    }
    return value.cast<bool>();
}

int RateOption(const py::handle& value) {
    // Python's bool is a subclass of int, so without the second test True would pass as rate 1.
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) {
        throw py::type_error("the option rate is an int, 0 to 3");
    }
    const int rate = value.cast<int>();
    if (rate < 0 || rate >= kRateCount) {
        throw py::value_error("rate " + std::to_string(rate) +
                              " is none of the scope sampling rates 0 to 3");
    }
    return rate;
}

// The mode by `wqdtool measure --mode`'s names and the options by its flags'
// (ext-trigger, falling-edge, pulse-height, rate; '_' may stand for '-').
RunOptions OptionsOf(const std::string& mode, const py::object& options) {
    RunOptions run;
    // The mode is settled before the options are looked at, so an unknown mode is reported even
    // when options is None or is wrong too.
    const std::optional<int> parsed = ModeOfKey(mode);
    if (!parsed) {
        throw py::value_error("mode '" + mode + "' is none of " + ModeNames());
    }
    run.mode = *parsed;
    if (options.is_none()) {
        return run;
    }
    if (!py::isinstance<py::dict>(options)) {
        throw py::type_error(
            "options is a dict of ext-trigger, falling-edge, pulse-height and rate");
    }
    for (const auto& [key, value] : options.cast<py::dict>()) {
        std::string name = py::str(key);
        // Both spellings meet here: "ext_trigger" and "ext-trigger" end as the same name. If a
        // dict holds both, the one later in its order wins. The error for an unknown option quotes
        // the key as the caller wrote it.
        std::replace(name.begin(), name.end(), '_', '-');
        if (name == "ext-trigger") {
            run.extTrigger = FlagOption(name, value);
        } else if (name == "falling-edge") {
            run.fallingEdge = FlagOption(name, value);
        } else if (name == "pulse-height") {
            run.pulseHeight = FlagOption(name, value);
        } else if (name == "rate") {
            run.rateIndex = RateOption(value);
        } else {
            throw py::value_error("no option '" + std::string(py::str(key)) +
                                  "': the options are ext-trigger, falling-edge, pulse-height "
                                  "and rate");
        }
    }
    return run;
}

// The document the run measures into: a new one with a new document's
// settings (the host's empty profile, never the user's), a copy of a
// wqd.Document, or the document or settings file a path names, read as
// `wqdtool measure --settings` reads it.
std::unique_ptr<CWQDDoc> StartingDocument(const py::object& settings, CallerThread& caller) {
    std::unique_ptr<CWQDDoc> doc;
    if (settings.is_none()) {
        doc = NewDocument();
    } else if (py::isinstance<DocumentObject>(settings)) {
        DocumentObject& given = settings.cast<DocumentObject&>();
        std::string bytes;
        doc = std::make_unique<CWQDDoc>();
        // The copy goes through the document's stored bytes into a fresh CWQDDoc, so the run and
        // the field changes never write to the caller's object. Either half failing, storing or
        // loading, ends in the same FileError.
        if (!given.doc->StoreToMemory(bytes) || !LoadDocumentBytes(bytes, given.path, *doc)) {
            throw FileError("The settings of " + given.path + " cannot be taken.");
        }
    } else {
        doc = OpenDocumentOrSettings(
            PathArgument(settings, "settings is None, a wqd.Document or a path").string());
        // A null document carries no reason itself; the reason is among the messages the caller's
        // host has collected. The last one becomes the exception's text, with a general sentence
        // when there is none.
        if (!doc) {
            const std::vector<std::string> messages = caller.TakeMessages();
            throw FileError(messages.empty() ? "Failed to open document." : messages.back());
        }
    }
    // Applies to all three sources alike, and comes before ApplyFields and the run change any
    // setting.
    doc->KeepSettingsOutOfProfile();
    return doc;
}

// Shared by the check of a single field and the check of the whole plan, so both raise the same
// exception. Its .field is the plain name even when the caller used the record's name.
[[noreturn]] void RaiseSettingsError(const RunField& field, const std::string& message) {
    RaiseModuleError("SettingsError", message,
                     [&field](py::object& error) { error.attr("field") = field.plainName; });
}

// A value as a number: ints, floats, bools and numpy's scalars; NaN for
// anything else, which no field holds.
double NumberOf(const py::handle& value) {
    const double number = PyFloat_AsDouble(value.ptr());
    // -1.0 is both a valid number and the error mark of PyFloat_AsDouble; only a pending Python
    // error tells them apart. The error has to be cleared, or it would surface at some later,
    // unrelated Python call.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return std::numeric_limits<double>::quiet_NaN();
    }
    return number;
}

std::string PlainNames() {
    std::string names;
    for (const RunField& field : RunFields()) {
        names += std::string(names.empty() ? "" : ", ") + field.plainName;
    }
    return names;
}

// The fields given by plain or record name, each checked as the form checks it.
void ApplyFields(CWQDDoc& doc, const py::kwargs& fields) {
    // Fields are written one by one in the order of the keywords, so those before a refused one
    // are already in the document. The caller sees nothing of that, as the document is the run's
    // own and is dropped with the exception. A setting given under both of its names keeps the
    // later value.
    for (const auto& [key, value] : fields) {
        const std::string name = py::str(key);
        const RunField* field = FindRunField(name);
        if (!field) {
            throw py::type_error("no setting '" + name + "': the settings are " + PlainNames() +
                                 " (or their names in the record, m_nActinicAmplitude ...)");
        }
        const double number = NumberOf(value);
        // An empty message means the value is accepted. Text such as "abc" arrives here as NaN and
        // gets the field's own message, not a conversion error.
        if (const std::string message = field->Check(number); !message.empty()) {
            RaiseSettingsError(*field, message);
        }
        field->Write(doc, number);
    }
}

// Failed and NoLink share one word, so a caller tells them apart by the outcome's text, not by its
// end.
const char* EndWord(RunEnd end) {
    switch (end) {
        case RunEnd::Completed:
            return "completed";
        case RunEnd::Precise:
            return "precise";
        case RunEnd::Stopped:
            return "stopped";
        case RunEnd::Failed:
        case RunEnd::NoLink:
            break;
    }
    return "failed";
}

enum class RunKind { Measurement, Calibration };

// The common path of both functions: build a private document, apply the fields, plan, start, wait
// on this thread, then hand the document over. Settings and options are checked before the start,
// so a refused value leaves nothing running.
py::object RunIntoDocument(RunKind kind, const std::string& device, const py::object& settings,
                           const std::string& mode, const py::object& options,
                           const py::object& progress, const py::kwargs& fields) {
    // Comes first because StartingDocument already takes its messages from it when a file cannot
    // be opened, and the wait later uses its host.
    CallerThread caller;
    PrepareToMeasure(device);
    const RunOptions runOptions = OptionsOf(mode, options);
    std::unique_ptr<CWQDDoc> doc = StartingDocument(settings, caller);
    ApplyFields(*doc, fields);
    std::variant<RunPlan, RunFieldProblem> planned =
        PlanDocumentRun(*doc, runOptions, SelectedDevice());
    // Each field has passed its own check by now; the plan looks at the document together with the
    // options and the device, and can still name one field as the problem.
    if (const auto* problem = std::get_if<RunFieldProblem>(&planned)) {
        RaiseSettingsError(*problem->field, problem->message);
    }
    const RunPlan& plan = std::get<RunPlan>(planned);

    // The hooks hold references to events and outcome, so both are declared before run: locals are
    // destroyed in reverse order, and the run goes first.
    ProgressEvents events(progress);
    std::optional<RunOutcome> outcome;
    DocumentRunHooks hooks;
    hooks.averageStored = [&events, averages = plan.averages](CWQDDoc& stored) {
        events.Add(AverageEvent(stored, averages));
    };
    hooks.ended = [&outcome](CWQDDoc&, const RunOutcome& ended) { outcome = ended; };
    DocumentRun run(std::move(hooks));
    {
        // The guard covers only the start, where the run's threads come into being, and ends with
        // the block, before this thread begins to wait.
        const StopSignalsBlockedInNewThreads blocked;
        if (kind == RunKind::Calibration) {
            run.StartCalibration(*doc, OffsetCalibrationPlan(plan));
        } else {
            run.Start(*doc, plan);
        }
    }
    // The wait learns through the first callback when the run is over and asks it to stop through
    // the second. Both refer to run, so wait must not outlive it.
    CallerWait wait(
        caller.Host(), [&run] { return !run.IsActive(); }, [&run] { run.RequestStop(); });
    // What the start showed (the A/D warning) while the run goes on.
    wait.Guard([&caller] {
        for (const std::string& message : caller.TakeMessages()) {
            WarnOfMeasurement(message);
        }
    });
    wait.UntilOver(events);

    // If the ended hook was never called, outcome is empty and the run counts as NoLink with no
    // text, which EndWord turns into "failed".
    const RunOutcome ended = outcome.value_or(RunOutcome{RunEnd::NoLink, 0, 0, ""});
    const RunEnding ending = EndingOf({EndWord(ended.end), ended.text}, caller);
    // Only after the wait may the document change hands; doc is null from here on. The Python
    // object is made before Conclude, so an exception raised there can carry the completed
    // averages as its .document. The empty path marks a document that has not been saved.
    const py::object document = py::cast(DocumentObject{"", std::move(doc), {}});
    Conclude(ending, events, wait, "document", document);
    return document;
}

py::object Measure(const std::string& device, const py::object& settings, const std::string& mode,
                   const py::object& options, const py::object& progress,
                   const py::kwargs& fields) {
    return RunIntoDocument(RunKind::Measurement, device, settings, mode, options, progress, fields);
}

py::object CalibrateOffset(const std::string& device, const py::object& settings,
                           const std::string& mode, const py::object& options,
                           const py::object& progress, const py::kwargs& fields) {
    return RunIntoDocument(RunKind::Calibration, device, settings, mode, options, progress, fields);
}

}  // namespace

void BindMeasure(py::module_& module) {
    // Keywords other than the five named here land in fields: measure(averages=3,
    // mode="background") gives fields only averages. A setting named like one of the five could
    // not be passed by that name.
    module.def("measure", &Measure, py::arg("device") = "sim", py::arg("settings") = py::none(),
               py::arg("mode") = "normal", py::arg("options") = py::none(),
               py::arg("progress") = py::none(),
               R"(Takes a measurement run as the Start button does and returns the
measured wqd.Document (not saved: .save(path) keeps it).

device: "sim" (the simulated instrument in this process), "ftdi" (the first
FTDI bridge), "ftdi:SERIAL" or "tty:PATH", as `wqdtool measure --device`.
settings: None for a new document's settings (never the user's profile), a
wqd.Document (its copy is measured into; the given one stays as it is), or
the path of a document (.wqd) or settings file (.wqs).
**fields: settings by their plain names or the record's (averages=3,
actinic_amplitude=500 in mA, separation_max=100000 in µs, period=1 in s;
help(wqd) lists them), over those of settings.
mode: "normal", "background", "scope-preamp" or "scope-integrator".
options: {"ext-trigger": bool, "falling-edge": bool, "pulse-height": bool,
"rate": 0 to 3}, as the flags of `wqdtool measure` name them.
progress: called on this thread with each event, a dict: after each average
{"event": "average", "number", "planned", "time_us", "mean"} (numpy copies,
µs and the record's units), and last {"event": "outcome", "end":
"completed" | "precise" | "stopped" | "failed", "text"}.

The instrument works on a thread of its own with the GIL released; this
thread stores each average in the document and calls progress. Ctrl+C
(KeyboardInterrupt) stops the run as Stop does: the KeyboardInterrupt is
raised once the run is over, with the document holding the completed averages
as its .document. So is an exception raised by progress.

Raises wqd.SettingsError (a ValueError; .field is the plain name) with the
form's message for a value it refuses ("Please enter an integer between 1
and 10."), before anything is measured; wqd.MeasurementError when the run
failed ("Can't connect to device", "The instrument stopped answering. ...
The run was stopped after 1 of 3 averages."), with the document holding the
completed averages as its .document; wqd.FileError when settings cannot be
read; ValueError for a device, mode or option that does not exist (or a
rate outside 0 to 3), TypeError for a setting that does not or an option's
value of the wrong type. The A/D warning of Start is a
wqd.MeasurementWarning.)");
    // Keeps the same arguments and defaults as measure, since both end in RunIntoDocument and
    // differ only in the RunKind they pass.
    module.def("calibrate_offset", &CalibrateOffset, py::arg("device") = "sim",
               py::arg("settings") = py::none(), py::arg("mode") = "normal",
               py::arg("options") = py::none(), py::arg("progress") = py::none(),
               R"(Measures the offset coefficient as "Calibrate offset" does and
returns the wqd.Document with it (.settings["offset"], a fraction of the A/D
full scale); nothing else of the document changes.

Takes the arguments of wqd.measure. progress gets only the outcome event.
Ctrl+C stops the calibration, the offset unchanged ("Calibration stopped. The
offset was not changed."): the KeyboardInterrupt is raised with the document
as its .document. Raises as wqd.measure does; a calibration whose sequence
failed raises wqd.MeasurementError ("... The offset was not changed.").)");
}

}  // namespace wqdpython
