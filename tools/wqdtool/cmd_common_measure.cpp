// Shared by the instrument commands measure and calibrate-offset (no command
// of its own).

#include "tools/wqdtool/cmd_common_measure.h"

#include <charconv>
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

const char* const kMeasureOptionsUsage =
    "[--device ftdi[:SERIAL]|tty:PATH|sim] [--settings FILE] "
    "[--mode normal|background|scope-preamp|scope-integrator] [--pulse-height] "
    "[--ext-trigger] [--falling-edge] [--rate 0-3] [--quiet] -o OUT.wqd";

const char* const kReconnectUsage = "[--reconnect SECONDS]";

const char* const kStopSignalsHelp =
    "On a terminal the run's progress is shown on one line of standard error (--quiet\n"
    "silences it). SIGINT, SIGTERM, SIGHUP or SIGQUIT stops the run as Stop does: a\n"
    "one-line message is printed and the exit status is 128 + the signal (130 for\n"
    "SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT).";

const char* const kUntilOptionsUsage =
    "[--until tau1:2%|beta:1%|readout=1000us:0.5% [--components 1-3]]";

const char* const kUntilHelp =
    "--until ends the run by itself once a figure is known well enough, from the third\n"
    "average on and at the latest after the settings' averages: tauK or beta of a fit of\n"
    "the running average made after each average (--components exponentials, 1 by\n"
    "default; beta: a stretched exponential), by its standard error relative to its\n"
    "value, or the running average at the point nearest a time, by its standard error\n"
    "of the mean relative to the running average there. The exit status is 0 whether\n"
    "the target was reached or the averages came first; the last line says which.\n";

namespace {

bool ParseMode(const std::string& text, int& mode) {
    const std::optional<int> parsed = ModeOfKey(text);
    if (parsed) {
        mode = *parsed;
    }
    return parsed.has_value();
}

// Seconds from 0 to kMaxReconnectS: "600", "2.5".
bool ParseSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, seconds);
    return error == std::errc() && ptr == end && seconds >= 0 && seconds <= kMaxReconnectS;
}

bool ParseRate(const std::string& text, int& rateIndex) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '3') {
        return false;
    }
    rateIndex = text[0] - '0';
    return true;
}

// Takes --device (selecting the bridge it names) and the other options from
// args. Returns kExitOk, or the exit status of a usage error (printed).
// --until with --components, the live fit's (1 by default). Returns kExitOk,
// or the exit status of a usage error (printed).
int ParseUntil(const Command& command, const Arguments& parsed, MeasureOptions& options) {
    const auto fail = [&command](const std::string& error) {
        std::fprintf(stderr, "wqdtool %s: %s\n", command.name.c_str(), error.c_str());
        return kExitUsage;
    };
    if (!parsed.Has("--until")) {
        return parsed.Has("--components") ? fail("--components is the live fit's: give --until")
                                          : kExitOk;
    }
    int components = 1;
    if (parsed.Has("--components")) {
        const std::string& text = parsed.options.at("--components");
        if (text.size() != 1 || text[0] < '1' || text[0] > '3') {
            return fail("--components must be 1, 2 or 3.");
        }
        components = text[0] - '0';
    }
    std::string error;
    options.until = ParsePrecisionTarget(parsed.options.at("--until"), components, error);
    if (!options.until) {
        return fail(error);
    }
    if (options.until->figure == PreciseFigure::Readout && parsed.Has("--components")) {
        return fail("--components is the live fit's: a readout needs none.");
    }
    return kExitOk;
}

int ParseMeasureOptions(const Command& command, std::vector<std::string> args,
                        MeasureOptions& options, bool measuresRun) {
    if (const std::string error = TakeDeviceOption(args); !error.empty()) {
        std::fprintf(stderr, "wqdtool %s: %s\n", command.name.c_str(), error.c_str());
        return kExitUsage;
    }
    std::vector<std::string> valueOptions{"--settings", "-o", "--mode", "--rate"};
    if (measuresRun) {
        valueOptions.insert(valueOptions.end(), {"--reconnect", "--until", "--components"});
    }
    const auto parsed = ParseArguments(
        args, valueOptions, {"--pulse-height", "--ext-trigger", "--falling-edge", "--quiet"});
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
    if ((parsed->Has("--mode") && !ParseMode(values.at("--mode"), options.run.mode)) ||
        (parsed->Has("--rate") && !ParseRate(values.at("--rate"), options.run.rateIndex))) {
        return UsageError(command);
    }
    if (parsed->Has("--reconnect") && !ParseSeconds(values.at("--reconnect"), options.reconnectS)) {
        std::fprintf(stderr, "wqdtool %s: --reconnect takes seconds from 0 to 604800\n",
                     command.name.c_str());
        return kExitUsage;
    }
    return ParseUntil(command, *parsed, options);
}

}  // namespace

int RunMeasureCommand(const Command& command, std::vector<std::string> args,
                      const std::function<int(MeasurementSession&)>& work, bool measuresRun) {
    MeasureOptions options;
    if (const int status = ParseMeasureOptions(command, std::move(args), options, measuresRun);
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
        if (m_averageStored) {
            m_averageStored();
        }
    };
    hooks.ended = [this](CWQDDoc&, const RunOutcome& outcome) {
        m_outcome = outcome;
        ShowRunOutcome(outcome);
    };
    // The instrument lost and back: a line each, as the series says it.
    hooks.lost = [this](const LinkLoss& loss) {
        m_host.Note(InstrumentLostNote(LossPlace(loss), loss.reason));
    };
    hooks.back = [this](const LinkLoss& loss) { m_host.Note(InstrumentBackText(loss)); };
    m_run.SetHooks(std::move(hooks));
}

MeasurementSession::~MeasurementSession() = default;

std::optional<RunPlan> MeasurementSession::Plan() {
    std::variant<RunPlan, RunFieldProblem> planned =
        PlanDocumentRun(*m_doc, m_options.run, SelectedDevice());
    if (const auto* problem = std::get_if<RunFieldProblem>(&planned)) {
        AfxMessageBox(problem->message, MB_OK | MB_ICONWARNING);
        return std::nullopt;
    }
    RunPlan plan = std::get<RunPlan>(std::move(planned));
    plan.reconnectS = m_options.reconnectS;
    return plan;
}

RunOutcome MeasurementSession::Measure(const RunPlan& plan) {
    RunFollowing following;
    following.figure = m_options.until;
    following.untilPrecise = m_options.until.has_value();
    m_run.Start(*m_doc, plan, following);
    return WaitForTheEnd();
}

RunOutcome MeasurementSession::Calibrate(const RunPlan& plan) {
    m_run.StartCalibration(*m_doc, plan);
    return WaitForTheEnd();
}

RunOutcome MeasurementSession::WaitForTheEnd() {
    m_run.Wait();
    return m_outcome;
}

int MeasurementSession::Save() {
    return m_doc->OnSaveDocument(m_options.outputPath) ? kExitOk : kExitFailure;
}

}  // namespace wqdtool
