// wqdtool measure: the Start button's run of the document's settings, on the
// instrument that --device names; the measured document is saved.

#include <string>

#include "tools/wqdtool/cmd_common_measure.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/stop_signals.h"

namespace {

// The document is saved to OUT after each average, so that a kill leaves
// the completed averages on disk.
int Measure(wqdtool::MeasurementSession& session) {
    const std::optional<RunPlan> plan = session.Plan();
    if (!plan) {
        return wqdtool::kExitFailure;
    }
    int stored = 0;
    int savedStatus = wqdtool::kExitFailure;
    session.SetAverageStoredHook([&] {
        ++stored;
        savedStatus = session.Save();
    });
    const wqdtool::StopSignals signals([&session] { session.Stop(); });
    const RunOutcome outcome = session.Measure(*plan);
    // The end of the run and how it ended join the measurement details last.
    if (stored > 0) {
        savedStatus = session.Save();
    }
    if (signals.Received() != 0) {
        return wqdtool::StopSignals::ExitStatusOf(signals.Received());
    }
    // A run that the instrument stopped keeps its completed averages: they
    // are saved, and the command still fails.
    return stored > 0 && outcome.end == RunEnd::Completed ? savedStatus : wqdtool::kExitFailure;
}

int Run(const std::vector<std::string>& args);

const wqdtool::Command kMeasure{
    "measure", std::string("measure ") + wqdtool::kMeasureOptionsUsage,
    "take a measurement run as the Start button does and save the document to OUT", Run,
    std::string("OUT is rewritten after each average.\n") + wqdtool::kStopSignalsHelp};
const wqdtool::CommandRegistration registration(kMeasure);

int Run(const std::vector<std::string>& args) {
    return wqdtool::RunMeasureCommand(kMeasure, args, Measure);
}

}  // namespace
