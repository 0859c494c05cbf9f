#pragma once
// A host without a display for tests and wqdtool. Message boxes, file dialogs
// and modal dialogs answer from scripts set up beforehand and record what was
// shown; the clipboard, locale and profile live in memory. Constructing one
// installs it as the host; destroying it puts the previous host back.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/headless/headless_window.h"
#include "framework/headless/memory_profile.h"
#include "framework/headless/task_queue.h"
#include "framework/host.h"

class HeadlessHost : public IHost {
public:
    struct ShownMessage {
        std::string text;
        UINT type;
    };
    // Plays the user's part in a modal dialog: types, selects, clicks OK or Cancel.
    using DialogScript = std::function<void(CDialog&, HeadlessWindow&)>;

    HeadlessHost() = default;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // IHost
    int MessageBox(const std::string& text, UINT type) override;
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
    int RunModalDialog(CDialog& dialog) override;
    bool SetClipboardText(const std::string& text) override;
    std::string GetLocaleDecimalSeparator() override { return m_decimalSeparator; }
    void SetStatusPaneText(UINT paneId, const std::string& text) override {
        m_statusPanes[paneId] = text;
    }
    void SetStatusPaneProgress(UINT paneId, const std::string& text, int value,
                               int maximum) override;
    void PostToUserInterface(std::function<void()> task) override {
        m_posted.Post(std::move(task));
    }
    void ProcessUntil(const std::function<bool()>& done) override { m_posted.RunUntil(done); }
    IProfileStore& Profile() override { return m_profile; }

    // Scripts. Without a queued answer a message box answers IDOK (IDCANCEL when
    // it has no OK button), a file dialog is cancelled, and a modal dialog is
    // closed without OK.
    void QueueMessageBoxAnswer(int answer) { m_messageAnswers.push_back(answer); }
    // A path chosen with filter (counted from 0), or nothing to cancel.
    void QueueFileDialogAnswer(std::optional<std::string> path, int filter = 0) {
        m_fileAnswers.push_back(
            path ? std::optional<FileDialogAnswer>(FileDialogAnswer(std::move(*path), filter))
                 : std::nullopt);
    }
    void QueueDialogScript(DialogScript script) { m_dialogScripts.push_back(std::move(script)); }
    // Called for every message box as it is shown (a tool prints them).
    void SetMessageObserver(std::function<void(const ShownMessage&)> observer) {
        m_messageObserver = std::move(observer);
    }

    // What the user saw.
    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileDialogs; }
    const std::vector<int>& DialogsShown() const { return m_dialogsShown; }
    const std::optional<std::string>& ClipboardText() const { return m_clipboard; }
    // The last text shown in a status bar pane ("" when none was).
    std::string StatusPaneText(UINT paneId) const {
        auto it = m_statusPanes.find(paneId);
        return it == m_statusPanes.end() ? std::string() : it->second;
    }

    struct PaneProgress {
        std::string text;
        int value = 0;
        int maximum = 0;
    };
    // The last progress shown in a status bar pane (empty text when none was).
    PaneProgress StatusPaneProgress(UINT paneId) const {
        auto it = m_progressPanes.find(paneId);
        return it == m_progressPanes.end() ? PaneProgress{} : it->second;
    }

    void SetDecimalSeparator(std::string separator) { m_decimalSeparator = std::move(separator); }
    void SetClipboardFails(bool fails) { m_clipboardFails = fails; }
    MemoryProfileStore& MemoryProfile() { return m_profile; }

private:
    std::deque<int> m_messageAnswers;
    std::deque<std::optional<FileDialogAnswer>> m_fileAnswers;
    std::deque<DialogScript> m_dialogScripts;
    std::function<void(const ShownMessage&)> m_messageObserver;
    std::vector<ShownMessage> m_messages;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::vector<int> m_dialogsShown;
    std::optional<std::string> m_clipboard;
    bool m_clipboardFails = false;
    std::string m_decimalSeparator = ".";
    std::map<UINT, std::string> m_statusPanes;
    std::map<UINT, PaneProgress> m_progressPanes;
    TaskQueue m_posted;
    MemoryProfileStore m_profile;
    ScopedHost m_installed{*this};  // last: installed once everything else is there
};
