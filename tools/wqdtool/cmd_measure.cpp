// wqdtool measure: the Start button of a new measurement window, run on the
// instrument that --device names; the measured document is saved.

#include <string>

#include "app/resources/resource_ids.h"
#include "tools/wqdtool/cmd_common_measure.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/stop_signals.h"

namespace {

// The document is saved to OUT after each average, so that a kill leaves
// the completed averages on disk.
int Measure(wqdtool::MeasurementWindow& window) {
    CWQDDoc& doc = window.Document();
    int stored = 0;
    int savedStatus = wqdtool::kExitFailure;
    window.View().SetAverageStoredHook([&](CWQDDoc&) {
        ++stored;
        savedStatus = window.Save();
    });
    const wqdtool::StopSignals signals([&window] { window.View().OnStop(); });
    window.SendCommand(IDC_START);
    // The end of the run and how it ended join the measurement details last.
    if (stored > 0) {
        savedStatus = window.Save();
    }
    if (signals.Received() != 0) {
        return wqdtool::StopSignals::ExitStatusOf(signals.Received());
    }
    // A run that the instrument stopped keeps its completed averages: they
    // are saved, and the command still fails.
    const bool complete = stored > 0 && doc.m_nAveragesDone == window.View().m_nAverages;
    return complete ? savedStatus : wqdtool::kExitFailure;
}

int Run(const std::vector<std::string>& args);

const wqdtool::Command kMeasure{
    "measure", std::string("measure ") + wqdtool::kMeasureOptionsUsage,
    "take a measurement run as the Start button does and save the document to OUT", Run,
    std::string("OUT is rewritten after each average.\n") + wqdtool::kStopSignalsHelp};
const wqdtool::CommandRegistration registration(kMeasure);

int Run(const std::vector<std::string>& args) {
    return wqdtool::RunInMeasurementWindow(kMeasure, args, Measure);
}

}  // namespace
