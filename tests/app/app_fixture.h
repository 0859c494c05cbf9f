#pragma once
// The program with windows started for a test: an empty profile in a
// configuration folder of the test process, no recovery files in a state
// folder of the test process, the simulated instrument, and
// message boxes and file dialogs answered by the test.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/host.h"
#include "framework/types.h"
#include "tests/support/temp_dir.h"

class CChildFrame;
class CMainFrame;
class CWQDApp;
class CWQDDoc;
class CWQDView;
class QAction;
class QWidget;

class AppFixture {
public:
    struct Message {
        std::string text;
        UINT type;
    };

    AppFixture();
    ~AppFixture();

    // Constructs the application (hooks installed) and runs its start-up.
    bool Start(const QStringList& arguments = {"wqd"});
    // Ends the application as the program's exit does; a fresh one may start.
    void Stop();

    CWQDApp& App() { return *m_app; }
    CMainFrame& Main();
    CChildFrame* ActiveFrame();
    CWQDView* ActiveView();
    CWQDDoc* ActiveDoc();
    // A control of the active measurement window.
    QWidget* Control(int id);
    QAction* Action(UINT id);
    // Chooses a command as from a menu.
    void Command(UINT id);
    // Types the texts into the active window's form fields and presses Start.
    void Measure(const std::vector<std::pair<int, const char*>>& fields);

    // The folder of the recovery files, in a state folder of the test process.
    std::string RecoveryFolder() const;
    // A path in a folder of this test.
    std::string TempPath(const std::string& name) const;

    // Answers, in order, for the next message boxes (IDOK when none is queued)
    // and file dialogs (cancelled when none is queued; a path alone chose the
    // first filter).
    std::deque<int> messageAnswers;
    std::deque<std::optional<FileDialogAnswer>> fileAnswers;
    // What was shown.
    std::vector<Message> messages;
    std::vector<std::string> fileDialogFilters;

private:
    TempDir m_dataDir;
    std::unique_ptr<CWQDApp> m_app;
};

// Starts a run of three averages three seconds apart in the active window
// and waits for the pause after the first.
void StartSlowRun(AppFixture& fixture);

// Calls act with the next modal dialog (or message box) once it shows.
void WhenModalShows(std::function<void(QDialog&)> act);

// Empty when the window, frame and all, lies within its screen's free area;
// otherwise how it does not ("400x32767 at 0,0 on 1920x1080").
QString OutsideItsScreen(const QWidget& window);
