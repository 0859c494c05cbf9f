// wqdtool calibrate-offset: "Calibrate offset" in a new measurement window, on
// the instrument that --device names; the document with its new offset is
// saved.

#include <string>

#include "tools/wqdtool/cmd_common_measure.h"
#include "tools/wqdtool/command.h"
#include "view/form_ids.h"

namespace {

int CalibrateOffset(wqdtool::MeasurementWindow& window) {
    // The calibration speaks only when it could not measure.
    if (window.SendCommand(ID_CALIBRATE_OFFSET)) {
        return wqdtool::kExitFailure;
    }
    return window.Save();
}

int Run(const std::vector<std::string>& args);

const wqdtool::Command kCalibrateOffset{
    "calibrate-offset", std::string("calibrate-offset ") + wqdtool::kMeasureOptionsUsage,
    "measure the offset coefficient as \"Calibrate offset\" does and save the document to OUT",
    Run};
const wqdtool::CommandRegistration registration(kCalibrateOffset);

int Run(const std::vector<std::string>& args) {
    return wqdtool::RunInMeasurementWindow(kCalibrateOffset, args, CalibrateOffset);
}

}  // namespace
