/*
 * Answers the program's requests to its user from queues filled beforehand and records what was
 * asked. Message boxes, file dialogs and modal dialogs each have their own queue and take its
 * front entry, so answers must be queued in the order the requests will come. An empty queue gives
 * a default answer instead of waiting.
 */
#include "framework/headless/headless_host.h"

#include "framework/default_extension.h"
#include "framework/dialog.h"
#include "framework/dialog_template.h"

int HeadlessHost::MessageBox(const std::string& text, UINT type) {
    m_messages.push_back({text, type});
    if (m_messageObserver) {
        // Runs before the answers are looked at, so an observer can still queue the answer to this
        // very box.
        m_messageObserver(m_messages.back());
    }
    if (!m_messageAnswers.empty()) {
        int answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_OK || buttons == MB_OKCANCEL ? IDOK : IDCANCEL;
}

std::optional<std::string> HeadlessHost::RunFileDialog(const FileDialogRequest& request) {
    m_fileDialogs.push_back(request);
    if (m_fileAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<FileDialogAnswer> answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    if (!answer) {
        return std::nullopt;
    }
    return FileDialogChoice(request, *answer);
}

int HeadlessHost::RunModalDialog(CDialog& dialog) {
    m_dialogsShown.push_back(dialog.GetTemplateId());
    HeadlessWindow window(dialog, dialog.GetTemplate());
    dialog.OnInitDialog();
    if (!m_dialogScripts.empty()) {
        // Taken off the queue before it runs, so a dialog opened from within the script gets the
        // next one.
        DialogScript script = std::move(m_dialogScripts.front());
        m_dialogScripts.pop_front();
        script(dialog, window);
    }
    return window.HasEnded() ? window.EndResult() : IDCANCEL;
}

bool HeadlessHost::SetClipboardText(const std::string& text) {
    if (m_clipboardFails) {
        // The earlier clipboard text stays.
        return false;
    }
    m_clipboard = text;
    return true;
}

void HeadlessHost::SetStatusPaneProgress(UINT paneId, const std::string& text, int value,
                                         int maximum) {
    m_progressPanes[paneId] = PaneProgress{text, value, maximum};
}
