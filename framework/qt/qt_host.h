#pragma once
// The services of the window system for the program with windows: message
// boxes with the application's title, file dialogs, modal dialogs built from
// templates, the clipboard, the locale's decimal separator, the status bar's
// panes and the profile store. Constructing one installs it as the host;
// destroying it puts the previous host back.
//
// Tests answer message boxes and file dialogs through hooks instead of
// windows, so that nothing waits for a user.

#include <functional>
#include <optional>
#include <string>

#include "framework/host.h"

class QString;
class QWidget;

// The object name of the main window's status bar pane paneId (a QLabel):
// SetStatusPaneText finds the pane by it.
QString StatusPaneObjectName(UINT paneId);

class QtHost : public IHost {
public:
    // Answers a message box in place of the user: the button chosen.
    using MessageBoxHook = std::function<int(const std::string& text, UINT type)>;
    // Answers a file dialog in place of the user: the path, or nothing to cancel.
    using FileDialogHook = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;

    // appTitle: the caption of message boxes.
    QtHost(IProfileStore& profile, std::string appTitle);
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // The main window: its status bar holds the panes, and dialogs and
    // message boxes belong to it when no other window of the program is
    // active.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    int MessageBox(const std::string& text, UINT type) override;
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
    int RunModalDialog(CDialog& dialog) override;
    bool SetClipboardText(const std::string& text) override;
    std::string GetLocaleDecimalSeparator() override;
    void SetStatusPaneText(UINT paneId, const std::string& text) override;
    // The pane is a widget named by StatusPaneObjectName holding a QLabel
    // and a QProgressBar.
    void SetStatusPaneProgress(UINT paneId, const std::string& text, int value,
                               int maximum) override;
    void PostToUserInterface(std::function<void()> task) override;
    void ProcessUntil(const std::function<bool()>& done) override;
    IProfileStore& Profile() override { return m_profile; }

    void SetMessageBoxHook(MessageBoxHook hook) { m_messageBoxHook = std::move(hook); }
    void SetFileDialogHook(FileDialogHook hook) { m_fileDialogHook = std::move(hook); }

private:
    // How often ProcessUntil asks its condition when no event comes.
    static constexpr int kAskAgainMs = 5;

    // The window that dialogs and message boxes belong to (centred on it):
    // the modal dialog in front, else the active window of the program, else
    // the main window once it shows.
    QWidget* DialogParent() const;
    // Runs a dialog of parent (DialogParent), then gives parent back the
    // focus; a window other than the main window also comes back in front.
    template <typename Run>
    auto OverParent(QWidget* parent, Run run);
    // The window system's file dialog over parent; nothing when cancelled.
    std::optional<FileDialogAnswer> ShowFileDialog(const FileDialogRequest& request,
                                                   QWidget* parent);

    IProfileStore& m_profile;
    std::string m_appTitle;
    QWidget* m_mainWindow = nullptr;
    // The folder of the last file chosen: the next file dialog starts there.
    std::string m_lastFolder;
    MessageBoxHook m_messageBoxHook;
    FileDialogHook m_fileDialogHook;
    ScopedHost m_installed{*this};  // last: installed once everything else is there
};
