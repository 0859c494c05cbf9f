// wqdtool measure: the Start button of a new measurement window, run on the
// instrument that --device names; the measured document is saved.

#include <string>

#include "app/resources/resource_ids.h"
#include "tools/wqdtool/cmd_common_measure.h"
#include "tools/wqdtool/command.h"

namespace {

int Measure(wqdtool::MeasurementWindow& window) {
    CWQDDoc& doc = window.Document();
    // The run marks the document modified once the link to the instrument is
    // open; before that, nothing was measured.
    doc.SetModifiedFlag(false);
    window.SendCommand(IDC_START);
    if (!doc.IsModified() || doc.m_nAveragesDone == 0) {
        return wqdtool::kExitFailure;
    }
    // A run that the instrument stopped keeps its completed averages: they
    // are saved, and the command still fails.
    const int saved = window.Save();
    const bool complete = doc.m_nAveragesDone == window.View().m_nAverages;
    return complete ? saved : wqdtool::kExitFailure;
}

int Run(const std::vector<std::string>& args);

const wqdtool::Command kMeasure{
    "measure", std::string("measure ") + wqdtool::kMeasureOptionsUsage,
    "take a measurement run as the Start button does and save the document to OUT", Run};
const wqdtool::CommandRegistration registration(kMeasure);

int Run(const std::vector<std::string>& args) {
    return wqdtool::RunInMeasurementWindow(kMeasure, args, Measure);
}

}  // namespace
