/*
 * Runs the whole program inside a test process, with its settings and recovery files in temporary
 * folders and its message boxes and file dialogs answered from queues. The constructor prepares
 * the environment, Start builds the application on it, and Stop or the destructor ends it. The
 * accessors lead from the main frame to the active child, its view and its document, so they need
 * a Start first. The free functions start a slow run, act on a modal dialog and compare a window
 * with its screen.
 */
#include "tests/app/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <clocale>
#include <filesystem>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/wqd.h"
#include "framework/qt/form_view_peer.h"
#include "framework/qt/qt_host.h"
#include "framework/qt/settings_profile.h"
#include "record/recovery_store.h"
#include "record/wqddoc.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

AppFixture::AppFixture() {
    // The profile lives in the user's configuration folder, which the process
    // takes once: a folder of this test process, emptied for each test.
    static TempDir configDir;
    static const bool configured = [] {
        return qputenv("XDG_CONFIG_HOME", QByteArray(configDir.Path().c_str()));
    }();
    Q_ASSERT(configured);
    // Only after the variable is set does the store name the test's file; earlier, the user's own
    // settings would be removed.
    QFile::remove(SettingsProfileStore().FileName());
    // The recovery files too: a state folder of the test process, emptied
    // for each test.
    static TempDir stateDir;
    qputenv("XDG_STATE_HOME", QByteArray(stateDir.Path().c_str()));
    std::filesystem::remove_all(RecoveryFolder());
    qputenv("WQD_DEVICE", "sim");
    // QApplication takes over the user's locale on Unix; "C" makes the C library's number
    // functions use a decimal point on every machine.
    std::setlocale(LC_NUMERIC, "C");
}

AppFixture::~AppFixture() {
    Stop();
}

bool AppFixture::Start(const QStringList& arguments) {
    m_app = std::make_unique<CWQDApp>();
    // Both hooks are in place before InitInstance, so dialogs of the start-up are answered too.
    m_app->Host().SetMessageBoxHook([this](const std::string& text, UINT type) {
        messages.push_back({text, type});
        if (messageAnswers.empty()) {
            return IDOK;
        }
        int answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    });
    m_app->Host().SetFileDialogHook([this](const FileDialogRequest& request) {
        fileDialogFilters.push_back(request.filter);
        // A queued entry may itself be empty, which cancels one dialog in the middle of a
        // sequence.
        std::optional<FileDialogAnswer> answer;
        if (!fileAnswers.empty()) {
            answer = fileAnswers.front();
            fileAnswers.pop_front();
        }
        return answer;
    });
    return m_app->InitInstance(arguments);
}

void AppFixture::Stop() {
    m_app.reset();
    // Objects given to deleteLater normally go when the event loop runs; here they go at once,
    // before another Start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CMainFrame& AppFixture::Main() {
    return *m_app->MainFrame();
}

CChildFrame* AppFixture::ActiveFrame() {
    return Main().ActiveChild();
}

CWQDView* AppFixture::ActiveView() {
    CChildFrame* frame = ActiveFrame();
    return frame ? static_cast<CWQDView*>(frame->View()) : nullptr;
}

CWQDDoc* AppFixture::ActiveDoc() {
    CWQDView* view = ActiveView();
    return view ? view->GetDocument() : nullptr;
}

QWidget* AppFixture::Control(int id) {
    return ActiveFrame()->Peer()->Control(id);
}

QAction* AppFixture::Action(UINT id) {
    return Main().Action(id);
}

void AppFixture::Command(UINT id) {
    Main().Dispatch(id);
}

std::string AppFixture::RecoveryFolder() const {
    return DefaultRecoveryFolder();
}

void AppFixture::Measure(const std::vector<std::pair<int, const char*>>& fields) {
    for (const auto& [id, text] : fields) {
        qobject_cast<QLineEdit*>(Control(id))->setText(QString::fromUtf8(text));
    }
    QTest::mouseClick(qobject_cast<QPushButton*>(Control(IDC_START)), Qt::LeftButton);
    ActiveView()->WaitForRun();
}

std::string AppFixture::TempPath(const std::string& name) const {
    return m_dataDir / name;
}

void StartSlowRun(AppFixture& fixture) {
    qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText("3");
    qobject_cast<QLineEdit*>(fixture.Control(IDC_REPETITION))->setText("3");
    QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
    // A timeout returns from this function only; the calling test goes on with its failure
    // recorded.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.ActiveDoc()->m_nAveragesDone, 1, 5000);
}

// Call it before the action that opens the dialog: the timer also fires in the dialog's own event
// loop.
void WhenModalShows(std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before act, which may itself process events and would otherwise be called
            // again.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

QString OutsideItsScreen(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect screen = window.screen()->availableGeometry();
    // Touching edges count as inside. A window 400 wide at x 1600 on a screen 1920 wide reaches
    // 2000 and is reported.
    if (screen.contains(frame)) {
        return {};
    }
    return QStringLiteral("%1x%2 at %3,%4 on %5x%6")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y())
        .arg(screen.width())
        .arg(screen.height());
}
