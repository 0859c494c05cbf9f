// Shared by the instrument commands measure and calibrate-offset (no command
// of its own).

#include "tools/wqdtool/cmd_common_measure.h"

#include <cstdio>
#include <utility>

#include "app/resources/dialog_templates.h"
#include "app/resources/resource_ids.h"
#include "framework/dialog_template.h"
#include "framework/doctemplate.h"
#include "framework/headless/headless_window.h"
#include "framework/qt/user_profile.h"
#include "record/document_io.h"
#include "record/mode_names.h"
#include "record/record_ids.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/device_option.h"
#include "tools/wqdtool/output_check.h"
#include "view/form_ids.h"

namespace wqdtool {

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

// The menu command of each mode, by mode number.
constexpr UINT kModeCommands[] = {ID_MODE_NORMAL, ID_MODE_BACKGROUND, ID_MODE_SCOPE_PREAMP,
                                  ID_MODE_SCOPE_INTEGRATOR};

bool ParseMode(const std::string& text, UINT& command) {
    const std::optional<int> mode = ModeOfKey(text);
    if (mode) {
        command = kModeCommands[*mode];
    }
    return mode.has_value();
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
int ParseMeasureOptions(const Command& command, std::vector<std::string> args,
                        MeasureOptions& options) {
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
    options.pulseHeight = parsed->Has("--pulse-height");
    options.extTrigger = parsed->Has("--ext-trigger");
    options.fallingEdge = parsed->Has("--falling-edge");
    options.quiet = parsed->Has("--quiet");
    options.outputPath = values.at("-o");
    if (parsed->Has("--settings")) {
        options.settingsPath = values.at("--settings");
    }
    if ((parsed->Has("--mode") && !ParseMode(values.at("--mode"), options.modeCommand)) ||
        (parsed->Has("--rate") && !ParseRate(values.at("--rate"), options.rateIndex))) {
        return UsageError(command);
    }
    return kExitOk;
}

}  // namespace

int RunInMeasurementWindow(const Command& command, std::vector<std::string> args,
                           const std::function<int(MeasurementWindow&)>& work) {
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
    MeasurementWindow window(options);
    return window.IsOpen() ? work(window) : kExitFailure;
}

MeasurementWindow::MeasurementWindow(const MeasureOptions& options)
    : m_outputPath(options.outputPath),
      m_profile(MakeUserProfileStore()),
      m_host(m_profile.get(), options.quiet),
      m_template(
          std::make_unique<CDocTemplate>(IDR_WQDTYPE_DOCSTRING, kWqdDocString, nullptr, nullptr)) {
    SetDialogTemplates(&WqdDialogTemplates());
    m_doc = options.settingsPath.empty()
                ? NewDocument(m_template.get())
                : OpenDocumentOrSettings(options.settingsPath, m_template.get());
    if (!m_doc) {
        return;
    }
    m_window = std::make_unique<HeadlessWindow>(m_view, FindDialogTemplate(IDD_WQD_FORM));
    m_doc->AddView(&m_view);
    m_view.OnInitialUpdate();
    if (options.modeCommand != 0) {
        SendCommand(options.modeCommand);
    }
    if (options.pulseHeight) {
        SendCommand(ID_PULSE_HEIGHT);
    }
    if (options.extTrigger) {
        SendCommand(ID_EXT_TRIGGER);
    }
    if (options.fallingEdge) {
        SendCommand(ID_TRIGGER_FALLING);
    }
    // What the sampling rate dialog sets on OK.
    m_view.m_nRateIndex = options.rateIndex;
}

MeasurementWindow::~MeasurementWindow() {
    m_window.reset();
    if (m_doc) {
        m_doc->RemoveView(&m_view);
    }
    m_doc.reset();
    SetDialogTemplates(nullptr);
}

bool MeasurementWindow::SendCommand(UINT id) {
    const std::size_t shown = m_host.Messages().size();
    m_view.OnCmdMsg(id, nullptr);
    m_view.WaitForRun();
    return m_host.Messages().size() != shown;
}

int MeasurementWindow::Save() {
    return m_doc->OnSaveDocument(m_outputPath) ? kExitOk : kExitFailure;
}

}  // namespace wqdtool
