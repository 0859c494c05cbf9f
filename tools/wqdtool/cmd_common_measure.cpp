// Shared by the instrument commands measure and calibrate-offset (no command
// of its own).

#include "tools/wqdtool/cmd_common_measure.h"

#include <cstdio>
#include <utility>

#include "device/bridge_selection.h"
#include "framework/doctemplate.h"
#include "framework/host.h"
#include "framework/qt/user_profile.h"
#include "record/document_io.h"
#include "record/mode_names.h"
#include "record/record_ids.h"
#include "record/run_fields.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/device_option.h"
#include "tools/wqdtool/output_check.h"

namespace wqdtool {

// Carries an instrument command from its arguments to its exit status. RunMeasureCommand parses
// the options, checks the output path, opens a session and hands it to the command's own work. The
// session plans a run from its document, starts it and waits; the run's hooks pass on progress and
// record the outcome that the wait returns.
const char* const kMeasureOptionsUsage =
    "[--device ftdi[:SERIAL]|tty:PATH|sim] [--settings FILE] "
    "[--mode normal|background|scope-preamp|scope-integrator] [--pulse-height] "
    "[--ext-trigger] [--falling-edge] [--rate 0-3] [--quiet] -o OUT.wqd";

const char* const kStopSignalsHelp =
    "On a terminal the run's progress is shown on one line of standard error (--quiet\n"
    "silences it). SIGINT, SIGTERM, SIGHUP or SIGQUIT stops the run as Stop does: a\n"
    "one-line message is printed and the exit status is 128 + the signal (130 for\n"
    "SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT).";

namespace {

bool ParseMode(const std::string& text, int& mode) {
    const std::optional<int> parsed = ModeOfKey(text);
    if (parsed) {
        mode = *parsed;
    }
    return parsed.has_value();
}

bool ParseRate(const std::string& text, int& rateIndex) {
    // Exactly one digit is allowed: "2" gives '2' - '0' = 2, while "10", "-1" and an empty text
    // are refused.
    if (text.size() != 1 || text[0] < '0' || text[0] > '3') {
        return false;
    }
    rateIndex = text[0] - '0';
    return true;
}

// Takes --device (selecting the bridge it names) and the other options from
// args. Returns kExitOk, or the exit status of a usage error (printed).
int ParseMeasureOptions(const Command& command, std::vector<std::string> args,
                        MeasureOptions& options) {
    // Must come before ParseArguments, which does not know --device and would refuse it. args is a
    // copy, so it can be changed here.
    if (const std::string error = TakeDeviceOption(args); !error.empty()) {
        std::fprintf(stderr, "wqdtool %s: %s\n", command.name.c_str(), error.c_str());
        return kExitUsage;
    }
    const auto parsed =
        ParseArguments(args, {"--settings", "-o", "--mode", "--rate"},
                       {"--pulse-height", "--ext-trigger", "--falling-edge", "--quiet"});
    if (!parsed || !parsed->operands.empty() || !parsed->Has("-o")) {
        return UsageError(command);
    }
    const auto& values = parsed->options;
    options.run.pulseHeight = parsed->Has("--pulse-height");
    options.run.extTrigger = parsed->Has("--ext-trigger");
    options.run.fallingEdge = parsed->Has("--falling-edge");
    options.quiet = parsed->Has("--quiet");
    options.outputPath = values.at("-o");
    if (parsed->Has("--settings")) {
        options.settingsPath = values.at("--settings");
    }
    // An option that is absent leaves its default untouched; the test with Has also keeps at()
    // from throwing.
    if ((parsed->Has("--mode") && !ParseMode(values.at("--mode"), options.run.mode)) ||
        (parsed->Has("--rate") && !ParseRate(values.at("--rate"), options.run.rateIndex))) {
        return UsageError(command);
    }
    return kExitOk;
}

}  // namespace

int RunMeasureCommand(const Command& command, std::vector<std::string> args,
                      const std::function<int(MeasurementSession&)>& work) {
    MeasureOptions options;
    if (const int status = ParseMeasureOptions(command, std::move(args), options);
        status != kExitOk) {
        return status;
    }
    // Nothing is measured that could not be kept.
    if (const std::string error = CheckOutputWritable(options.outputPath); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitFailure;
    }
    MeasurementSession session(options);
    return session.IsOpen() ? work(session) : kExitFailure;
}

// Members are built in the order of their declaration: the profile before the host that gets its
// pointer, and the host before the document is opened in the body, so that messages from opening
// it have somewhere to go.
MeasurementSession::MeasurementSession(const MeasureOptions& options)
    : m_options(options),
      m_profile(MakeUserProfileStore()),
      m_host(m_profile.get(), options.quiet),
      m_template(
          std::make_unique<CDocTemplate>(IDR_WQDTYPE_DOCSTRING, kWqdDocString, nullptr, nullptr)) {
    m_doc = options.settingsPath.empty()
                ? NewDocument(m_template.get())
                : OpenDocumentOrSettings(options.settingsPath, m_template.get());
    DocumentRunHooks hooks;
    hooks.progress = ShowRunProgress;
    hooks.averageStored = [this](CWQDDoc&) {
        // Looked up at each call, because the hook may be set after construction; calling an empty
        // std::function would throw.
        if (m_averageStored) {
            m_averageStored();
        }
    };
    hooks.ended = [this](CWQDDoc&, const RunOutcome& outcome) {
        // Kept for WaitForTheEnd, since the run reports its end only through this hook.
        m_outcome = outcome;
        ShowRunOutcome(outcome);
    };
    m_run.SetHooks(std::move(hooks));
}

// Defined here because the header only declares CDocTemplate and IProfileStore, and unique_ptr
// needs the complete types to delete them.
MeasurementSession::~MeasurementSession() = default;

std::optional<RunPlan> MeasurementSession::Plan() {
    const RunValues values = RunValuesOf(*m_doc);
    // Checked before a plan is made, so values outside the limits do not reach the instrument.
    // Only the first problem is shown.
    if (const std::optional<RunFieldProblem> problem = FirstFieldOutOfLimits(values)) {
        AfxMessageBox(problem->message, MB_OK | MB_ICONWARNING);
        return std::nullopt;
    }
    return MakeRunPlan(values, m_options.run, -1, SelectedDevice());
}

RunOutcome MeasurementSession::Measure(const RunPlan& plan) {
    m_run.Start(*m_doc, plan);
    return WaitForTheEnd();
}

RunOutcome MeasurementSession::Calibrate(const RunPlan& plan) {
    m_run.StartCalibration(*m_doc, plan);
    return WaitForTheEnd();
}

RunOutcome MeasurementSession::WaitForTheEnd() {
    // The outcome may be read only after the wait, as the ended hook writes it during the run.
    m_run.Wait();
    return m_outcome;
}

int MeasurementSession::Save() {
    return m_doc->OnSaveDocument(m_options.outputPath) ? kExitOk : kExitFailure;
}

}  // namespace wqdtool
