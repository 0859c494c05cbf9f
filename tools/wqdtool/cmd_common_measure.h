#pragma once
// What the instrument commands measure and calibrate-offset share: their
// options, and a measurement window without a display in which they send the
// view its own commands, as a user would in a new measurement window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/types.h"
#include "record/wqddoc.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/progress_host.h"
#include "view/wqdview.h"

class CDocTemplate;
class HeadlessWindow;
class IProfileStore;

namespace wqdtool {

// Usage text of the options, --device included.
extern const char* const kMeasureOptionsUsage;
// What --help adds about the progress line and the stop signals.
extern const char* const kStopSignalsHelp;

struct MeasureOptions {
    std::string settingsPath;  // empty: the settings of the user's profile
    UINT modeCommand = 0;      // the mode's menu command; 0 keeps Normal mode
    bool pulseHeight = false;
    bool extTrigger = false;
    bool fallingEdge = false;
    int rateIndex = 0;
    bool quiet = false;  // no progress line
    std::string outputPath;
};

// A measurement window on a new document with the settings of the user's
// profile, or on the document or settings file that --settings names. Its
// form is filled as in a new window and its options are set by the view's
// commands. Messages go to standard error, and so does the progress of a run
// on a terminal (ProgressHost).
class MeasurementWindow {
public:
    explicit MeasurementWindow(const MeasureOptions& options);
    ~MeasurementWindow();
    MeasurementWindow(const MeasurementWindow&) = delete;
    MeasurementWindow& operator=(const MeasurementWindow&) = delete;

    // False when the document could not be made or read (the message was shown).
    bool IsOpen() const { return m_doc != nullptr; }
    CWQDDoc& Document() { return *m_doc; }
    CWQDView& View() { return m_view; }

    // Sends the view a command as its button or menu item would and waits
    // for the run it started; true when the command showed a message.
    bool SendCommand(UINT id);
    // Saves the document to the -o path through the document's own save;
    // kExitOk or kExitFailure.
    int Save();

private:
    std::string m_outputPath;
    std::unique_ptr<IProfileStore> m_profile;
    ProgressHost m_host;
    std::unique_ptr<CDocTemplate> m_template;
    std::unique_ptr<CWQDDoc> m_doc;
    CWQDView m_view;
    std::unique_ptr<HeadlessWindow> m_window;
};

// Takes --device (selecting the bridge it names) and the other options from
// args, checks that OUT can be written, opens the measurement window they
// describe and lets work do the command's part in it. Returns the exit
// status: that of work, or of a usage error, or kExitFailure when OUT cannot
// be written (the save's message is printed; the instrument is not touched)
// or the document could not be made or read.
int RunInMeasurementWindow(const Command& command, std::vector<std::string> args,
                           const std::function<int(MeasurementWindow&)>& work);

}  // namespace wqdtool
