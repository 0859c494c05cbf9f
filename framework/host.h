#pragma once
// The services a window system provides to the program: message boxes, file
// dialogs, modal dialogs, the clipboard, the locale's decimal separator, the
// status bar's panes, work handed to the user-interface thread and the
// profile store. The Qt host makes real windows; the headless host answers
// from a script and records what was shown.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "framework/profile.h"
#include "framework/types.h"

class CDialog;
class CWnd;

// Message box styles and results, with the values the program's code uses.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog flags.
constexpr UINT OFN_OVERWRITEPROMPT = 0x00000002;
constexpr UINT OFN_HIDEREADONLY = 0x00000004;
constexpr UINT OFN_PATHMUSTEXIST = 0x00000800;
constexpr UINT OFN_FILEMUSTEXIST = 0x00001000;

struct FileDialogRequest {
    bool bOpenFileDialog = true;
    std::string defaultExt;  // without the point: "wqs"; empty for none
    std::string fileName;    // initial name, may be empty
    UINT flags = 0;
    // Pairs of description and pattern separated by '|', ending with "||":
    // "Setup files (*.wqs) |*.wqs| All files (*.*) |*.*||".
    std::string filter;
    // A folder is chosen instead of a file (an existing one; no filter).
    bool bFolder = false;
    // Saving in one of several formats: the filter chosen sets the name's
    // extension. A name that ends in the extension of one of the filters
    // keeps it; any other gets the chosen filter's (defaultExt is not used).
    bool extensionFromFilter = false;
    // Saving in one of several formats, told by the name's extension: a name
    // without one gets the chosen filter's, or defaultExt under a filter
    // without one (All files); a name with an extension keeps it.
    bool extensionOfChosenFilter = false;
};

// What the user chose in a file dialog: the name, and the filter in force
// (counted from 0 in the request's filter).
struct FileDialogAnswer {
    // A name with the first filter.
    FileDialogAnswer(std::string chosen, int chosenFilter = 0)
        : path(std::move(chosen)), filter(chosenFilter) {}
    std::string path;
    int filter;
};

class IHost {
public:
    virtual ~IHost() = default;

    // Shows text with the application's title as caption; returns the button chosen.
    virtual int MessageBox(const std::string& text, UINT type) = 0;
    // Returns the chosen path (default extension added when the name had none),
    // or nothing when the user cancelled.
    virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;
    // Creates the dialog's controls from its template, calls OnInitDialog and lets
    // the user work until EndDialog; returns the code given to EndDialog (IDCANCEL
    // when the dialog was closed otherwise).
    virtual int RunModalDialog(CDialog& dialog) = 0;

    // Replaces the clipboard's content with text; false when the clipboard could
    // not be opened (its content is then unchanged).
    virtual bool SetClipboardText(const std::string& text) = 0;
    // The user's locale decimal separator ("." or "," ...).
    virtual std::string GetLocaleDecimalSeparator() = 0;

    // Shows text in the main window's status bar pane paneId (empty text
    // clears it); nothing happens when there is no such pane.
    virtual void SetStatusPaneText(UINT paneId, const std::string& text) = 0;
    // Shows text beside a progress bar at value of maximum (maximum 0: busy,
    // without a measure) in the status bar pane paneId; empty text hides the
    // pane.
    virtual void SetStatusPaneProgress(UINT paneId, const std::string& text, int value,
                                       int maximum) = 0;

    // Runs task on the user-interface thread after what that thread is doing
    // now; callable from any thread. Work on other threads hands its results
    // over this way, so that documents are only touched by that thread.
    virtual void PostToUserInterface(std::function<void()> task) = 0;
    // On the user-interface thread: handles posted tasks (and, with windows,
    // the window system's events) until done() is true.
    virtual void ProcessUntil(const std::function<bool()>& done) = 0;

    virtual IProfileStore& Profile() = 0;
};

// The host in force. Programs and tests make one before using windows.
IHost& AfxHost();

// Installs a host for the lifetime of this object and then puts back the host
// that was in force before, whatever its kind. Every host holds one, so that
// making a host installs it and destroying it restores the previous one.
class ScopedHost {
public:
    explicit ScopedHost(IHost& host);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    IHost* m_previous;
};

// Shows a message box through the host.
int AfxMessageBox(const std::string& text, UINT type = MB_OK | MB_ICONEXCLAMATION);

// Replaces %1 and %2 in a framework message ("Please enter an integer between %1 and %2.").
std::string AfxFormatString2(const std::string& format, const std::string& first,
                             const std::string& second);
