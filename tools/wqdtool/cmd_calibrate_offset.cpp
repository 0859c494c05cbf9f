// wqdtool calibrate-offset: "Calibrate offset" in a new measurement window, on
// the instrument that --device names; the document with its new offset is
// saved.

#include <string>

#include "tools/wqdtool/cmd_common_measure.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/stop_signals.h"
#include "view/form_ids.h"

namespace {

int CalibrateOffset(wqdtool::MeasurementWindow& window) {
    const wqdtool::StopSignals signals([&window] { window.View().OnStop(); });
    // The calibration speaks only when it could not measure.
    const bool failed = window.SendCommand(ID_CALIBRATE_OFFSET);
    if (signals.Received() != 0) {
        return wqdtool::StopSignals::ExitStatusOf(signals.Received());
    }
    if (failed) {
        return wqdtool::kExitFailure;
    }
    return window.Save();
}

int Run(const std::vector<std::string>& args);

const wqdtool::Command kCalibrateOffset{
    "calibrate-offset", std::string("calibrate-offset ") + wqdtool::kMeasureOptionsUsage,
    "measure the offset coefficient as \"Calibrate offset\" does and save the document to OUT", Run,
    wqdtool::kStopSignalsHelp};
const wqdtool::CommandRegistration registration(kCalibrateOffset);

int Run(const std::vector<std::string>& args) {
    return wqdtool::RunInMeasurementWindow(kCalibrateOffset, args, CalibrateOffset);
}

}  // namespace
