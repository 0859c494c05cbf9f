/*
 * Puts the program's message boxes, file dialogs, template dialogs, clipboard text and status
 * panes on the screen through Qt. MessageBox, RunFileDialog and RunModalDialog take their parent
 * from DialogParent and run inside OverParent, which gives that window the focus back afterwards;
 * a hook, where set, answers in place of the box or the file dialog. Status panes are found by
 * object name below the main window, and calls for a missing pane do nothing. PostToUserInterface
 * queues work for the event loop, and ProcessUntil runs such a loop while its caller waits.
 */
#include "framework/qt/qt_host.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "framework/default_extension.h"
#include "framework/dialog.h"
#include "framework/dialog_template.h"
#include "framework/qt/file_dialog_filter.h"
#include "framework/qt/modal_dialog_peer.h"

namespace {

// type packs the icon and the buttons in separate bits: MB_YESNO | MB_ICONEXCLAMATION gives the
// warning icon here and Yes and No in ButtonsOf.
QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

// The buttons of a message box type, first one the default; the last one
// answers Esc where the type has a way out (Cancel, or OK alone).
std::vector<ButtonChoice> ButtonsOf(UINT type) {
    // A type not listed gets OK alone, so the list is never empty and MessageBox may use its front
    // and back.
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

}  // namespace

QtHost::QtHost(IProfileStore& profile, std::string appTitle)
    : m_profile(profile), m_appTitle(std::move(appTitle)) {}

QtHost::~QtHost() = default;

QWidget* QtHost::DialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    // The window the user works in, so that the box stays over it: a
    // series, browser or compare window as much as the main window.
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    // Before the main window shows (start-up), boxes centre on the screen.
    return m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow : nullptr;
}

template <typename Run>
auto QtHost::OverParent(QWidget* parent, Run run) {
    // The nested event loop may destroy the parent; the QPointer is then null and no focus is
    // handed back, as when there was no parent.
    const QPointer<QWidget> asking(parent);
    auto result = run(parent);
    // The window system may give the focus to another window of the
    // program (the main window) when the dialog goes.
    if (asking && asking->isVisible()) {
        if (asking != m_mainWindow) {
            asking->raise();
        }
        asking->activateWindow();
    }
    return result;
}

int QtHost::MessageBox(const std::string& text, UINT type) {
    if (m_messageBoxHook) {
        return m_messageBoxHook(text, type);
    }
    return OverParent(DialogParent(), [&](QWidget* parent) {
        QMessageBox box(IconOf(type), QString::fromStdString(m_appTitle),
                        QString::fromStdString(text), QMessageBox::NoButton, parent);
        std::vector<ButtonChoice> choices = ButtonsOf(type);
        for (const ButtonChoice& choice : choices) {
            box.addButton(choice.button);
        }
        box.setDefaultButton(choices.front().button);
        UINT buttons = type & MB_TYPEMASK;
        if (buttons != MB_YESNO) {
            box.setEscapeButton(choices.back().button);
        }
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (const ButtonChoice& choice : choices) {
            if (clicked == box.button(choice.button)) {
                return choice.result;
            }
        }
        // Reached when no listed button was clicked. A Yes/No box then counts as No; the others
        // give their last choice, IDCANCEL or, for OK alone, IDOK.
        return buttons == MB_YESNO ? IDNO : choices.back().result;
    });
}

// The name that counts is the one FileDialogChoice returns. If the user typed run and it becomes
// run.wqs, an existing file of that name is asked about here when the request wants the prompt;
// with an unchanged name the dialog has asked already. Any answer but Yes ends like a cancelled
// dialog, with nothing.
std::optional<std::string> QtHost::RunFileDialog(const FileDialogRequest& request) {
    std::optional<FileDialogAnswer> chosen;
    if (m_fileDialogHook) {
        chosen = m_fileDialogHook(request);
    } else {
        chosen = OverParent(DialogParent(),
                            [&](QWidget* parent) { return ShowFileDialog(request, parent); });
    }
    if (!chosen) {
        return std::nullopt;
    }
    const std::string path = FileDialogChoice(request, *chosen);
    // The dialog asked about the name typed; a name the filter completed may
    // be another file that exists.
    if (path != chosen->path && !request.bOpenFileDialog &&
        (request.flags & OFN_OVERWRITEPROMPT) != 0 &&
        QFileInfo::exists(QString::fromStdString(path)) &&
        MessageBox(path + " already exists.\nDo you want to replace it?",
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return std::nullopt;
    }
    return path;
}

std::optional<FileDialogAnswer> QtHost::ShowFileDialog(const FileDialogRequest& request,
                                                       QWidget* parent) {
    QFileDialog dialog(parent, request.bFolder           ? "Choose Folder"
                               : request.bOpenFileDialog ? "Open"
                                                         : "Save As");
    dialog.setAcceptMode(request.bOpenFileDialog ? QFileDialog::AcceptOpen
                                                 : QFileDialog::AcceptSave);
    dialog.setFileMode(request.bFolder ? QFileDialog::Directory
                       : request.bOpenFileDialog && (request.flags & OFN_FILEMUSTEXIST)
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, request.bFolder);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.flags & OFN_OVERWRITEPROMPT) == 0);
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // Qt appends this suffix to a typed name without one. With either filter flag set the name is
    // left as typed, and RunFileDialog takes the final one from FileDialogChoice.
    if (!request.bOpenFileDialog && !request.extensionFromFilter &&
        !request.extensionOfChosenFilter) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    }
    // Set before selectFile, so that a fileName with an absolute path can still move the dialog to
    // its own folder.
    if (!m_lastFolder.empty()) {
        dialog.setDirectory(QString::fromStdString(m_lastFolder));
    }
    if (!request.fileName.empty()) {
        dialog.selectFile(QString::fromStdString(request.fileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString file = dialog.selectedFiles().constFirst();
    // Remembered for the next dialog after an accepted choice only. For a chosen folder /data/runs
    // it is the parent, /data.
    m_lastFolder = QFileInfo(file).absolutePath().toStdString();
    // The index is -1 when the selected filter is not in the list, as when the list is empty.
    return FileDialogAnswer(file.toStdString(),
                            static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
}

int QtHost::RunModalDialog(CDialog& dialog) {
    const DialogTemplate* dialogTemplate = dialog.GetTemplate();
    if (!dialogTemplate) {
        std::fprintf(stderr, "WQD: no dialog template %d\n", dialog.GetTemplateId());
        return IDCANCEL;
    }
    return OverParent(DialogParent(), [&](QWidget* parent) {
        // The window is destroyed when this function returns, before OverParent hands the focus
        // back.
        ModalDialogPeer window(dialog, *dialogTemplate, parent);
        return window.Run();
    });
}

bool QtHost::SetClipboardText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return false;
    }
    clipboard->setText(QString::fromStdString(text));
    return true;
}

std::string QtHost::GetLocaleDecimalSeparator() {
    return QLocale::system().decimalPoint().toStdString();
}

// Whoever builds the main window's panes must name them this way: pane 7 is found as indicator7.
QString StatusPaneObjectName(UINT paneId) {
    return QStringLiteral("indicator%1").arg(paneId);
}

void QtHost::SetStatusPaneText(UINT paneId, const std::string& text) {
    if (!m_mainWindow) {
        return;
    }
    if (auto* pane = m_mainWindow->findChild<QLabel*>(StatusPaneObjectName(paneId))) {
        const QString shown = QString::fromStdString(text);
        if (pane->text() != shown) {
            pane->setText(shown);
        }
    }
}

void QtHost::SetStatusPaneProgress(UINT paneId, const std::string& text, int value, int maximum) {
    if (!m_mainWindow) {
        return;
    }
    auto* pane = m_mainWindow->findChild<QWidget*>(StatusPaneObjectName(paneId));
    if (!pane) {
        return;
    }
    if (auto* label = pane->findChild<QLabel*>()) {
        label->setText(QString::fromStdString(text));
    }
    if (auto* bar = pane->findChild<QProgressBar*>()) {
        // The range goes first because setValue ignores a value outside it: with a range of 0 to
        // 10 still in place, 50 of 100 would be lost. A maximum of 0 shows a busy bar.
        bar->setRange(0, maximum);
        bar->setValue(value);
    }
    pane->setVisible(!text.empty());
}

void QtHost::PostToUserInterface(std::function<void()> task) {
    // Queued even when called from the application's own thread, so the task never runs inside
    // this call; without an application object it is dropped.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
}

void QtHost::ProcessUntil(const std::function<bool()>& done) {
    if (done()) {
        return;
    }
    // Posted tasks and window events run in this loop; the timer asks done()
    // again for conditions that change without an event.
    QEventLoop loop;
    QTimer ask;
    // The condition is asked at timer ticks, not after each event, so its change may be noticed
    // about kAskAgainMs late.
    ask.setInterval(kAskAgainMs);
    QObject::connect(&ask, &QTimer::timeout, &loop, [&loop, &done] {
        if (done()) {
            loop.quit();
        }
    });
    ask.start();
    loop.exec();
}
