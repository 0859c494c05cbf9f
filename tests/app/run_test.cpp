// A run in the program with windows: its progress in the status bar, Stop
// from the toolbar, what is greyed while it runs, other windows that stay
// usable, and closing a window that runs.

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/host.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

QWidget* ProgressPane(AppFixture& fixture) {
    return fixture.Main().statusBar()->findChild<QWidget*>(
        QStringLiteral("indicator%1").arg(ID_INDICATOR_PROGRESS));
}

}  // namespace

class RunTest : public QObject {
    Q_OBJECT

private slots:
    void progressGreyedControlsAndStopFromTheToolbar() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDView* view = fixture.ActiveView();
        StartSlowRun(fixture);
        fixture.Main().UpdateCommandUI();

        // The progress pane counts down to the next average.
        QWidget* pane = ProgressPane(fixture);
        QVERIFY(pane->isVisible());
        QTRY_VERIFY(pane->findChild<QLabel*>()->text().startsWith("Average 1 of 3 · next in "));
        QCOMPARE(pane->findChild<QProgressBar*>()->value(), 1);
        QCOMPARE(pane->findChild<QProgressBar*>()->maximum(), 3);

        // The form and the commands that change the run are greyed; Stop is not.
        QVERIFY(!fixture.Control(IDC_AVERAGES)->isEnabled());
        QVERIFY(!fixture.Control(IDC_START)->isEnabled());
        QVERIFY(!fixture.Action(ID_MODE_BACKGROUND)->isEnabled());
        QVERIFY(!fixture.Action(ID_CALIBRATE_OFFSET)->isEnabled());
        QVERIFY(fixture.Action(ID_MEASUREMENT_STOP)->isEnabled());
        fixture.Command(ID_MODE_BACKGROUND);
        QCOMPARE(view->m_nMode, int(ModeNormal));

        QElapsedTimer stopping;
        stopping.start();
        QWidget* stopButton =
            fixture.Main().ToolBar()->widgetForAction(fixture.Action(ID_MEASUREMENT_STOP));
        QTest::mouseClick(stopButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view->IsRunActive(), 2000);
        qInfo("stopped in the pause after %lld ms", stopping.elapsed());

        QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, 1);
        QVERIFY(fixture.messages.empty());
        QCOMPARE(fixture.Main().statusBar()->findChild<QLabel*>("indicator32803")->text(),
                 QString("Stopped after 1 of 3 averages."));
        QVERIFY(pane->isHidden());
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Control(IDC_AVERAGES)->isEnabled());
        QVERIFY(fixture.Control(IDC_START)->isEnabled());
        QVERIFY(!fixture.Action(ID_MEASUREMENT_STOP)->isEnabled());
    }

    void escInTheMeasurementWindowStops() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDView* view = fixture.ActiveView();
        StartSlowRun(fixture);
        fixture.Main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!view->IsRunActive(), 2000);
        QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, 1);
    }

    void otherWindowsStayUsableAndNothingFiresAfterTheRun() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDView* running = fixture.ActiveView();
        StartSlowRun(fixture);

        // Ctrl+N during the run opens a document at once, not when it ends.
        fixture.Main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));
        QTest::keyClick(fixture.Main().windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        fixture.Main().UpdateCommandUI();
        // One instrument: Start is greyed in the other window too.
        QVERIFY(fixture.ActiveView() != running);
        QVERIFY(!fixture.Control(IDC_START)->isEnabled());
        QVERIFY(fixture.Control(IDC_AVERAGES)->isEnabled());

        running->OnStop();
        running->WaitForRun();
        QTest::qWait(200);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        QVERIFY(fixture.messages.empty());
    }

    void closingTheRunningWindowAsksFirst() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        StartSlowRun(fixture);

        // No: the run goes on and the window stays.
        fixture.messageAnswers = {IDNO};
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text,
                 std::string("A measurement is in progress. Stop it and close?"));
        QVERIFY(fixture.ActiveView() && fixture.ActiveView()->IsRunActive());

        // Yes: stopped, then, once the run has ended, the usual question
        // about the modified document.
        fixture.messageAnswers = {IDYES, IDNO};
        fixture.Command(ID_FILE_CLOSE);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.messages.size(), std::size_t(3), 2000);
        QVERIFY(fixture.App().Documents().empty());
    }

    // Exit while a run goes: the question, and on Yes the run stops and the
    // program goes on closing once it has ended, without waiting in the
    // close itself.
    void closingTheMainWindowStopsTheRunFirst() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDView* view = fixture.ActiveView();
        StartSlowRun(fixture);
        fixture.messageAnswers = {IDYES, IDNO};
        fixture.Main().close();
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QVERIFY(fixture.Main().isVisible());
        QVERIFY(view->RunStateNow() != RunState::Running);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.Main().isVisible(), 2000);
        QCOMPARE(fixture.messages.size(), std::size_t(2));
        QVERIFY(fixture.App().Documents().empty());
    }
};

QTEST_MAIN(RunTest)
#include "run_test.moc"
