#pragma once
// What the instrument commands measure and calibrate-offset share: their
// options, and a run into a document with the settings of the user's
// profile, or of the document or settings file that --settings names. The
// run is planned from the document's settings, checked with the form's
// limits and messages as Start checks its form, with the measurement options
// the flags choose, and measured as the Start button measures
// (DocumentRun). Messages go to standard error, and so does the progress of
// a run on a terminal (ProgressHost).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/document_run.h"
#include "acquisition/run_values.h"
#include "record/wqddoc.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/progress_host.h"

class CDocTemplate;
class IProfileStore;

namespace wqdtool {

// Usage text of the options, --device included.
extern const char* const kMeasureOptionsUsage;
// What --help adds about the progress line and the stop signals.
extern const char* const kStopSignalsHelp;

struct MeasureOptions {
    std::string settingsPath;  // empty: the settings of the user's profile
    RunOptions run;            // the Measurement menu's choices: Normal mode by default
    bool quiet = false;        // no progress line
    std::string outputPath;
};

class MeasurementSession {
public:
    explicit MeasurementSession(const MeasureOptions& options);
    ~MeasurementSession();
    MeasurementSession(const MeasurementSession&) = delete;
    MeasurementSession& operator=(const MeasurementSession&) = delete;

    // False when the document could not be made or read (the message was shown).
    bool IsOpen() const { return m_doc != nullptr; }
    CWQDDoc& Document() { return *m_doc; }

    // The plan of the document's settings with the options, on the
    // instrument --device chose; nothing when a value lies outside the
    // form's limits (the form's message was shown).
    std::optional<RunPlan> Plan();
    // Measures the plan into the document, or calibrates the offset with it,
    // and waits for the end; how it ended (shown as the program with windows
    // shows it: a failure as its message, a stop as its line).
    RunOutcome Measure(const RunPlan& plan);
    RunOutcome Calibrate(const RunPlan& plan);
    // Asks the run to stop, as Stop does.
    void Stop() { m_run.RequestStop(); }
    // Called after each average stored in the document.
    void SetAverageStoredHook(std::function<void()> hook) { m_averageStored = std::move(hook); }

    // Saves the document to the -o path through the document's own save;
    // kExitOk or kExitFailure.
    int Save();

private:
    RunOutcome WaitForTheEnd();

    MeasureOptions m_options;
    std::unique_ptr<IProfileStore> m_profile;
    ProgressHost m_host;
    std::unique_ptr<CDocTemplate> m_template;
    std::unique_ptr<CWQDDoc> m_doc;
    std::function<void()> m_averageStored;
    RunOutcome m_outcome;
    // Last, so that it is destroyed first: its worker reports to the members above.
    DocumentRun m_run;
};

// Takes --device (selecting the bridge it names) and the other options from
// args, checks that OUT can be written, opens the document they describe and
// lets work do the command's part with it. Returns the exit status: that of
// work, or of a usage error, or kExitFailure when OUT cannot be written (the
// save's message is printed; the instrument is not touched) or the document
// could not be made or read.
int RunMeasureCommand(const Command& command, std::vector<std::string> args,
                      const std::function<int(MeasurementSession&)>& work);

}  // namespace wqdtool
