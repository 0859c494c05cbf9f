// The measurement windows under a day's work: a new window follows a
// maximised one, the outcome of a run stays in its own pane, Stop reaches
// the running window from any other, the keyboard reaches every command
// and field without typing into the wrong one, and every control has a
// name a screen reader can say.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QtTest>
#include <functional>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/resources/resource_ids.h"
#include "app/window_list_menu.h"
#include "app/wqd.h"
#include "dialogs/dialog_ids.h"
#include "framework/dialog_template.h"
#include "framework/qt/form_view_peer.h"
#include "framework/qt/qt_host.h"
#include "framework/qt/template_window_peer.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

// Drives the whole application through an AppFixture: a test starts it, issues commands or key and
// mouse events, then reads the result back from frames, actions, status panes and accessible
// names. Each test builds its own fixture, so windows, documents and runs are not shared between
// tests. Much of the effect arrives later through the event loop, so waits stand between an action
// and its check, and UpdateCommandUI is called before titles, the window list or enabled states
// are compared.
QLabel* Pane(AppFixture& fixture, UINT id) {
    return fixture.Main().statusBar()->findChild<QLabel*>(StatusPaneObjectName(id));
}

// The name a screen reader says for widget.
QString AccessibleName(QWidget* widget) {
    // A widget without an accessible interface yields an empty string, so the tests below count it
    // as unnamed instead of crashing on a null pointer.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Presses key with modifiers in the main window, as the window system delivers it.
void Press(AppFixture& fixture, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // The target is the window handle and not a widget, so Qt tries shortcuts first and then
    // passes the key to whichever widget has the focus. Callers therefore activate the window and
    // set the focus beforehand.
    QTest::keyClick(fixture.Main().windowHandle(), key, modifiers);
}

// Activation is only a request to the window system, so this waits for it and returns false on a
// timeout. Without an active window there is no focus widget, and the key tests would have nothing
// to type into.
bool MakeActive(AppFixture& fixture) {
    fixture.Main().activateWindow();
    return QTest::qWaitForWindowActive(&fixture.Main());
}

}  // namespace

// QtTest runs each private slot as one test. A failed QVERIFY or QCOMPARE returns from the slot,
// and the fixture's destructor then still runs.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void newAndOpenedWindowsFollowTheMaximisedActiveOne() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.ActiveFrame()->showMaximized();
        QMdiArea* area = fixture.Main().MdiArea();
        // A child window's geometry is relative to the area's viewport, so the full rectangle
        // starts at (0, 0) and not at the viewport's own position.
        const QRect whole(QPoint(0, 0), area->viewport()->size());
        // Each command leaves its new window active, so the second round checks that the state is
        // handed on from the window opened in the first, not just from the original one.
        for (const UINT command : {ID_FILE_NEW, ID_WINDOW_NEW}) {
            fixture.Command(command);
            CChildFrame* opened = fixture.ActiveFrame();
            QVERIFY(opened->isMaximized());
            QCOMPARE(opened->geometry(), whole);
        }
        // Opening a document goes through the application object and not through a command, so it
        // is checked separately against the same rectangle.
        QVERIFY(fixture.App().OpenDocumentFile(WQD_SOURCE_DIR "/docs/example.wqd"));
        QVERIFY(fixture.ActiveFrame()->isMaximized());
        QCOMPARE(fixture.ActiveFrame()->geometry(), whole);

        // A window that is not maximised leaves the next one at its form's size.
        fixture.ActiveFrame()->showNormal();
        fixture.Command(ID_FILE_NEW);
        QVERIFY(!fixture.ActiveFrame()->isMaximized());
        // The peer inside the frame is measured, not the frame, whose title bar and borders would
        // add to the template's size.
        QCOMPARE(fixture.ActiveFrame()->Peer()->size(),
                 fixture.ActiveFrame()->Peer()->TemplateSize());
    }

    void aNewWindowNeverOpensLargerThanTheArea() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // Both must be in the normal state: a maximised child would pass that state on to the next
        // window, and the main window has to take the smaller size set below.
        fixture.ActiveFrame()->showNormal();
        fixture.Main().showNormal();
        fixture.Main().resize(640, 480);
        QMdiArea* area = fixture.Main().MdiArea();
        // The layout follows the resize later. Until the viewport is narrower than the form's
        // template, a window at its full template size could still fit, and the checks below would
        // prove nothing.
        QTRY_VERIFY(area->viewport()->width() <
                    fixture.ActiveFrame()->Peer()->TemplateSize().width());
        const QRect whole(QPoint(0, 0), area->viewport()->size());
        for (const UINT command : {ID_FILE_NEW, ID_WINDOW_NEW}) {
            fixture.Command(command);
            QVERIFY(!fixture.ActiveFrame()->isMaximized());
            QVERIFY2(whole.contains(fixture.ActiveFrame()->geometry()),
                     qPrintable(QString::number(command)));
        }
        QVERIFY(fixture.App().OpenDocumentFile(WQD_SOURCE_DIR "/docs/example.wqd"));
        QVERIFY(whole.contains(fixture.ActiveFrame()->geometry()));
    }

    void theOutcomeOfARunStaysInItsOwnPaneUntilTheNextStarts() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        StartSlowRun(fixture);
        fixture.Command(ID_MEASUREMENT_STOP);
        // The command may return before the run has ended, so this keeps processing events for up
        // to two seconds until the view reports it over.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.ActiveView()->IsRunActive(), 2000);
        QLabel* outcome = Pane(fixture, ID_INDICATOR_OUTCOME);
        QCOMPARE(outcome->text(), QString("Stopped after 1 of 3 averages."));

        // A command's prompt, shown as the pointer rests on its button, takes
        // the message pane only.
        QWidget* stop =
            fixture.Main().ToolBar()->widgetForAction(fixture.Action(ID_MEASUREMENT_STOP));
        QStatusTipEvent tip(fixture.Action(ID_MEASUREMENT_STOP)->statusTip());
        // A status tip the button does not handle climbs its parents to the main window, which
        // shows it in the status bar.
        QApplication::sendEvent(stop, &tip);
        QCOMPARE(fixture.Main().statusBar()->currentMessage(),
                 fixture.Action(ID_MEASUREMENT_STOP)->statusTip());
        // A temporary message in a QStatusBar hides the widgets added as normal ones, so
        // visibility is checked as well as the text, which would survive hiding.
        QVERIFY(outcome->isVisible());
        QCOMPARE(outcome->text(), QString("Stopped after 1 of 3 averages."));

        // The next run's start clears it.
        StartSlowRun(fixture);
        QCOMPARE(outcome->text(), QString());
        // Ends the second run too, so that none is going on when the fixture is destroyed.
        fixture.Command(ID_MEASUREMENT_STOP);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.ActiveView()->IsRunActive(), 2000);
    }

    void stopReachesTheRunningWindowFromAnyOther() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CChildFrame* running = fixture.ActiveFrame();
        StartSlowRun(fixture);
        fixture.Command(ID_FILE_NEW);
        // The titles, the list and the check mark are compared right away, so they are brought up
        // to date here.
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.ActiveFrame() != running);

        // The running window says so, and the Window menu lists it first.
        QCOMPARE(running->windowTitle(), QString("WQD1 (measuring)"));
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("WQD2"));
        const std::vector<QAction*>& listed = fixture.Main().WindowList().Items();
        QCOMPARE(listed.size(), std::size_t(2));
        QCOMPARE(listed[0]->text(), QString("&1 WQD1 (measuring)"));
        QCOMPARE(listed[1]->text(), QString("&2 WQD2"));
        QVERIFY(listed[1]->isChecked());

        // Esc, the toolbar's button and the menu item in the other window stop it.
        CChildFrame* other = fixture.ActiveFrame();
        QAction* stop = fixture.Action(ID_MEASUREMENT_STOP);
        // The three ways share one loop body. The name serves as the failure message, and the
        // lambdas capture by reference, so they act on the fixture and action declared above.
        const struct {
            const char* name;
            std::function<void()> press;
        } ways[] = {
            {"Esc",
             [&] {
                 QVERIFY(MakeActive(fixture));
                 // The focus is put into an entry field, so Esc has to work as a command even
                 // while a field could take the key.
                 fixture.Control(IDC_AVERAGES)->setFocus();
                 Press(fixture, Qt::Key_Escape);
             }},
            {"the toolbar's button",
             [&] {
                 QTest::mouseClick(fixture.Main().ToolBar()->widgetForAction(stop), Qt::LeftButton);
             }},
            {"the menu item", [&] { stop->trigger(); }},
        };
        for (const auto& way : ways) {
            // The first round uses the run already started above. Later rounds find it stopped, so
            // they activate the running window, start a run there, and go back to the other window
            // to stop it from outside.
            if (!running->IsRunning()) {
                fixture.Main().MdiArea()->setActiveSubWindow(running);
                StartSlowRun(fixture);
                fixture.Main().MdiArea()->setActiveSubWindow(other);
                fixture.Main().UpdateCommandUI();
            }
            QVERIFY2(fixture.ActiveFrame() == other, way.name);
            // Checked before the press because a disabled action ignores trigger() and its button
            // ignores clicks; the wait below would then fail without showing why.
            QVERIFY2(stop->isEnabled(), way.name);
            way.press();
            QTRY_VERIFY2_WITH_TIMEOUT(!running->IsRunning(), way.name, 2000);
            // One finished average shows that the run was cut short and did not simply complete
            // its three.
            QCOMPARE(static_cast<CWQDView*>(running->View())->GetDocument()->m_nAveragesDone, 1);
            fixture.Main().UpdateCommandUI();
            QCOMPARE(running->windowTitle(), QString("WQD1"));
            // With no run left in any window Stop is disabled again, and the list entry loses its
            // suffix.
            QVERIFY2(!stop->isEnabled(), way.name);
            QCOMPARE(fixture.Main().WindowList().Items()[0]->text(), QString("&1 WQD1"));
        }

        // Choosing a window in the list activates it.
        fixture.Main().WindowList().Items()[0]->trigger();
        QCOMPARE(fixture.ActiveFrame(), running);
    }

    void altWithALetterNeverTypesIntoAField() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(MakeActive(fixture));
        auto* edit = qobject_cast<QLineEdit*>(fixture.Control(IDC_ACTINIC_AMPLITUDE));
        const QString before = edit->text();
        edit->setFocus();
        // With everything selected, a letter that slipped through would replace the whole text, so
        // the comparison with the earlier text could not miss it.
        edit->selectAll();
        // Alt+M opens the Measurement menu; Alt+Q is nobody's mnemonic.
        Press(fixture, Qt::Key_M, Qt::AltModifier);
        // The menu may open only once events are processed, hence the wait before its title is
        // read.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QCOMPARE(qobject_cast<QMenu*>(QApplication::activePopupWidget())->title(),
                 QString("&Measurement"));
        // An open popup takes the keyboard, so it is closed and the focus set back before the next
        // key is sent.
        QApplication::activePopupWidget()->close();
        edit->setFocus();
        Press(fixture, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(edit->text(), before);
        // Typing still types.
        edit->selectAll();
        Press(fixture, Qt::Key_7);
        QCOMPARE(edit->text(), QString("7"));
    }

    void f5StartsARunAsTheStartButtonDoes() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(MakeActive(fixture));
        // A single average keeps the wait for the whole run short and gives the exact count
        // compared below.
        qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText("1");
        fixture.Control(IDC_AVERAGES)->setFocus();
        Press(fixture, Qt::Key_F5);
        QVERIFY(fixture.ActiveView()->IsRunActive());
        fixture.ActiveView()->WaitForRun();
        QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, 1);
        // Not while a run goes on (one instrument).
        StartSlowRun(fixture);
        fixture.Main().UpdateCommandUI();
        QVERIFY(!fixture.Action(IDC_START)->isEnabled());
        fixture.Command(ID_MEASUREMENT_STOP);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.ActiveView()->IsRunActive(), 2000);
    }

    void tabVisitsTheFormsControlsInOrderWithoutInvisibleStops() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(MakeActive(fixture));
        // The first control is repeated at the end: eleven entries make ten Tab presses, and the
        // last one checks that the focus wraps round.
        const std::vector<int> order = {
            IDC_ACTINIC_AMPLITUDE, IDC_ACTINIC_DURATION, IDC_START,
            IDC_PROBE_AMPLITUDE,   IDC_PROBE_DURATION,   IDC_PULSES,
            IDC_SEPARATION_MIN,    IDC_AVERAGES,         IDC_SEPARATION_MAX,
            IDC_REPETITION,        IDC_ACTINIC_AMPLITUDE};
        fixture.Control(order.front())->setFocus(Qt::TabFocusReason);
        // One press must move exactly one entry on. A hidden or unlisted widget in the chain would
        // take the focus and fail here, with its class and object name in the message.
        for (std::size_t i = 1; i < order.size(); ++i) {
            Press(fixture, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused == fixture.Control(order[i]),
                     qPrintable(QStringLiteral("after %1: %2 \"%3\"")
                                    .arg(order[i - 1])
                                    .arg(focused ? focused->metaObject()->className() : "nothing")
                                    .arg(focused ? focused->objectName() : QString())));
        }
        // After the wrap the focus is on the first control, so going back must wrap the other way,
        // to the last one.
        Press(fixture, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), fixture.Control(IDC_REPETITION));
    }

    void everyControlHasANameFromItsLabel() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const struct {
            int id;
            const char* name;
        } form[] = {
            {IDC_ACTINIC_AMPLITUDE, "Amplitude [mA]"},
            {IDC_ACTINIC_DURATION, "Duration [us]"},
            {IDC_START, "Start"},
            {IDC_PROBE_AMPLITUDE, "Amplitude [mA]"},
            {IDC_PULSES, "Samples"},
            {IDC_SEPARATION_MIN, "Minimum [us]"},
            {IDC_AVERAGES, "Averages"},
            {IDC_SEPARATION_MAX, "Maximum [us]"},
            {IDC_REPETITION, "Period [s]"},
        };
        for (const auto& control : form) {
            QCOMPARE(AccessibleName(fixture.Control(control.id)), QString(control.name));
        }
        // The two amplitudes say which flash they belong to.
        QCOMPARE(fixture.Control(IDC_ACTINIC_AMPLITUDE)->accessibleDescription(),
                 QString("Actinic flash"));
        QCOMPARE(fixture.Control(IDC_PROBE_AMPLITUDE)->accessibleDescription(),
                 QString("Probing flashes"));

        // Every control that takes the focus, in the form and in the setup
        // dialogs, has a name.
        for (const int dialogId : {IDD_WQD_FORM, IDD_CALIBRATION, IDD_FREQ, IDD_TIMING}) {
            CWnd owner;
            // The form is built straight from its template, without a document or a run, and its
            // callback does nothing. The template pointer is dereferenced unchecked, so each id in
            // the list must have one. The owner is declared first and so outlives the peer that
            // refers to it.
            FormViewPeer peer(owner, *FindDialogTemplate(dialogId), [](int) {});
            for (QWidget* control : peer.Canvas()->findChildren<QWidget*>()) {
                // The policy is a set of bits: StrongFocus and WheelFocus include the TabFocus bit
                // and are tested, while ClickFocus and NoFocus lack it and are skipped.
                if (control->focusPolicy() & Qt::TabFocus) {
                    QVERIFY2(
                        !AccessibleName(control).isEmpty(),
                        qPrintable(
                            QStringLiteral("%1 in %2").arg(control->objectName()).arg(dialogId)));
                }
            }
        }
    }

    void theWindowsOfLaterCommandsNameTheirFieldsToo() {
        AppFixture fixture;
        QVERIFY(fixture.Start({"wqd", WQD_SOURCE_DIR "/docs/example.wqd"}));
        fixture.Command(ID_ANALYSIS_FIT);
        fixture.Command(ID_MEASUREMENT_SERIES);
        fixture.Command(ID_WINDOW_COMPARE);
        // The folder must be queued before the browse command, which would otherwise have no
        // answer waiting when it asks.
        fixture.fileAnswers.push_back(std::string(WQD_SOURCE_DIR "/docs/fitting"));
        fixture.Command(ID_FILE_BROWSE_FOLDER);
        for (const char* window :
             {"fitPanel", "seriesWindow", "compareWindow", "measurementBrowser"}) {
            auto* root = fixture.Main().findChild<QWidget*>(QString::fromLatin1(window));
            // The null test comes first, so a window that was not created fails with its name
            // instead of being dereferenced.
            QVERIFY2(root && root->isVisible(), window);
            // Names are collected and checked after the loop, so one failure lists every unnamed
            // control of the window.
            QStringList unnamed;
            for (QWidget* control : root->findChildren<QWidget*>()) {
                // Buttons and check boxes are named by their own text, a spin
                // box's field by the spin box.
                const bool namedByItself = qobject_cast<QAbstractButton*>(control) ||
                                           qobject_cast<QAbstractSpinBox*>(control->parent());
                // Visibility is judged relative to the window, so controls inside a hidden part of
                // it are left out.
                if (control->isVisibleTo(root) && (control->focusPolicy() & Qt::TabFocus) &&
                    !namedByItself && AccessibleName(control).isEmpty()) {
                    unnamed << control->objectName();
                }
            }
            QVERIFY2(unnamed.isEmpty(), qPrintable(window + (": " + unnamed.join(", "))));
        }
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
