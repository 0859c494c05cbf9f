// wqdtool calibrate-offset: "Calibrate offset" with the document's settings,
// on the instrument that --device names; the document with its new offset is
// saved.

#include <string>

#include "acquisition/offset_calibration.h"
#include "tools/wqdtool/cmd_common_measure.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/stop_signals.h"

namespace {

// Plans the run from the session's settings, calibrates with that plan and saves the document.
// Signals are caught from just before the run, and each asks the session to stop. A received
// signal is looked at before the outcome, so it decides the exit status and nothing is saved, even
// if the run had completed.
int CalibrateOffset(wqdtool::MeasurementSession& session) {
    const std::optional<RunPlan> plan = session.Plan();
    if (!plan) {
        return wqdtool::kExitFailure;
    }
    const wqdtool::StopSignals signals([&session] { session.Stop(); });
    const RunOutcome outcome = session.Calibrate(OffsetCalibrationPlan(*plan));
    if (signals.Received() != 0) {
        return wqdtool::StopSignals::ExitStatusOf(signals.Received());
    }
    if (outcome.end != RunEnd::Completed) {
        return wqdtool::kExitFailure;
    }
    return session.Save();
}

int Run(const std::vector<std::string>& args);

// The entry precedes its registration because statics in one file are initialised in order of
// definition.
const wqdtool::Command kCalibrateOffset{
    "calibrate-offset", std::string("calibrate-offset ") + wqdtool::kMeasureOptionsUsage,
    "measure the offset coefficient as \"Calibrate offset\" does and save the document to OUT", Run,
    wqdtool::kStopSignalsHelp};
const wqdtool::CommandRegistration registration(kCalibrateOffset);

int Run(const std::vector<std::string>& args) {
    return wqdtool::RunMeasureCommand(kCalibrateOffset, args, CalibrateOffset);
}

}  // namespace
