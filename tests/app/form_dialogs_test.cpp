// The measurement form and the modal dialogs as real widgets: validation
// with the focus on the offending edit, OK and Cancel of the setup dialogs,
// the timing dialog's check box, and the About box.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/host.h"
#include "framework/qt/template_window_peer.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

// Drives the real main window, form and modal dialogs with synthetic clicks and keys, then checks
// what reached the document, the view and the recorded messages. Each test builds and starts its
// own AppFixture before it touches a control. A command that opens a modal dialog returns only
// after the dialog has closed, so a test first hands WhenModalShows a callback that edits and
// closes the dialog, and issues the command afterwards. Find and Click look controls up by the
// object name made from their numeric id.
template <typename T>
T* Find(QDialog& dialog, int id) {
    // The lookup matches the widget class as well as the name, so a control of another class under
    // the same id also gives null.
    T* widget = dialog.findChild<T*>(ControlObjectName(id));
    // The id goes to the log because a null pointer alone does not tell which lookup failed.
    if (!widget) {
        qWarning("no control %d", id);
    }
    return widget;
}

// QAbstractButton covers push buttons and check boxes, so the same helper presses IDOK and toggles
// 1019.
void Click(QDialog& dialog, int id) {
    QTest::mouseClick(Find<QAbstractButton>(dialog, id), Qt::LeftButton);
}

}  // namespace

class FormDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void startWithAnOutOfRangeValueFocusesThatEdit() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // Keyboard focus needs an active window; without the wait the hasFocus() checks below
        // could fail for that reason alone.
        fixture.Main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));

        auto* amplitude = qobject_cast<QLineEdit*>(fixture.Control(1000));
        auto* pulses = qobject_cast<QLineEdit*>(fixture.Control(1005));
        // With everything selected, the typed digits replace the old text instead of being
        // inserted into it.
        amplitude->selectAll();
        // 1251 is one above the upper limit of 1250, so it is the smallest integer too large to
        // pass.
        QTest::keyClicks(amplitude, "1251");
        // Focus is moved away on purpose: if the amplitude edit has it afterwards, the validation
        // put it there.
        pulses->setFocus();
        QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(1002)), Qt::LeftButton);

        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text,
                 std::string("Please enter an integer between 0 and 1250."));
        QVERIFY(amplitude->hasFocus());
        QCOMPARE(amplitude->selectedText(), QString("1251"));
        // No points in the document means the refused start did not measure anything.
        QCOMPARE(fixture.ActiveDoc()->m_nPoints, 0);

        // Letters only: the integer message, focus on that edit.
        amplitude->setText("1250");
        // The amplitude now holds 1250, the highest accepted value, so its check passes and this
        // edit is the one that fails.
        pulses->setText("many");
        QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(1002)), Qt::LeftButton);
        // The list still holds the first message, so the new one is the last entry.
        QCOMPARE(fixture.messages.back().text, std::string("Please enter an integer."));
        QVERIFY(pulses->hasFocus());
        QCOMPARE(pulses->selectedText(), QString("many"));
    }

    void formTabOrderFollowsTheTemplate() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));
        const int order[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009};
        // Focus is set explicitly so that the walk does not depend on where the program puts it at
        // the start.
        fixture.Control(order[0])->setFocus();
        for (std::size_t i = 1; i < std::size(order); ++i) {
            // Tab goes to whichever widget has the focus, as it would for a user, so a wrong step
            // fails at that pair of controls.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), fixture.Control(order[i]));
        }
        QVERIFY(!qobject_cast<QPushButton*>(fixture.Control(1002))->isDefault());
    }

    void calibrationDialogOkCancelAndBadNumber() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDDoc* doc = fixture.ActiveDoc();

        // Cancel after editing changes nothing.
        WhenModalShows([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Calibration coefficients"));
            QCOMPARE(Find<QLineEdit>(dialog, 1012)->text(), QString("1"));
            Find<QLineEdit>(dialog, 1012)->setText("7");
            // Escape rejects the dialog, so the 7 typed above must not reach m_dScale.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        fixture.Command(ID_CALIBRATION_COEFFICIENTS);
        QCOMPARE(doc->m_dScale, 1.0);
        QVERIFY(!doc->IsModified());

        // A text that is no number keeps the dialog open on that edit.
        bool stayedOpen = false;
        // A failed QVERIFY returns only from the function it stands in, here the callback, which
        // would leave the dialog open. The findings are therefore stored and checked after the
        // command has returned.
        bool focused = false;
        WhenModalShows([&](QDialog& dialog) {
            Find<QLineEdit>(dialog, 1013)->setText("abc");
            // The scale is valid here, so the refusal and the focus can only be due to the "abc"
            // in 1013.
            Find<QLineEdit>(dialog, 1012)->setText("0.5");
            Click(dialog, IDOK);
            stayedOpen = dialog.isVisible();
            focused = dialog.focusWidget() == Find<QLineEdit>(dialog, 1013);
            // The corrected text lets the second OK close the dialog, which the waiting command
            // needs in order to return.
            Find<QLineEdit>(dialog, 1013)->setText("-0.25");
            Click(dialog, IDOK);
        });
        fixture.Command(ID_CALIBRATION_COEFFICIENTS);
        QVERIFY(stayedOpen);
        QVERIFY(focused);
        // One message in total: the cancelled dialog before raised none.
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text, std::string("Please enter a number."));
        QCOMPARE(doc->m_dScale, 0.5);
        QCOMPARE(doc->m_dOffset, -0.25);
        QVERIFY(doc->IsModified());
    }

    void timingDialogCheckBoxEnablesTheTimeEdit() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDDoc* doc = fixture.ActiveDoc();
        // Both values are set before the dialog opens, because it fills its controls from them:
        // the lock starts with the time edit disabled, and gain index 1 shows as "10x".
        doc->m_bAdcSampleLock = true;
        doc->m_nIntegrationGain = 1;
        std::vector<bool> enabled;
        WhenModalShows([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Timing and gain setup"));
            QCOMPARE(Find<QComboBox>(dialog, 1017)->currentText(), QString("10x"));
            auto* time = Find<QLineEdit>(dialog, 1016);
            enabled.push_back(time->isEnabled());
            Click(dialog, 1019);
            enabled.push_back(time->isEnabled());
            // The text is typed while the edit is enabled and has to survive being disabled and
            // enabled again.
            time->setText("3.5");
            Click(dialog, 1019);
            enabled.push_back(time->isEnabled());
            // The third click leaves the lock off. From locked, the clicks give off, on, off, so
            // 3.5 is taken over and m_bAdcSampleLock ends false.
            Click(dialog, 1019);
            Find<QComboBox>(dialog, 1018)->setCurrentIndex(1);
            Click(dialog, IDOK);
        });
        fixture.Command(ID_TIMING_SETUP);
        QCOMPARE(enabled, (std::vector<bool>{false, true, false}));
        QVERIFY(!doc->m_bAdcSampleLock);
        QCOMPARE(doc->m_dAdcTime, 3.5);
        QCOMPARE(doc->m_nPreampGain, 1);
    }

    void sampleRateBelongsToTheWindow() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        WhenModalShows([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Set sampling rate"));
            auto* list = Find<QComboBox>(dialog, 1014);
            QCOMPARE(list->count(), 4);
            QCOMPARE(list->itemText(3), QString("100kHz (10us)"));
            list->setCurrentIndex(2);
            Click(dialog, IDOK);
        });
        fixture.Command(ID_SCOPE_SAMPLE_RATE);
        QCOMPARE(fixture.ActiveView()->m_nRateIndex, 2);
        // The new window becomes the active view and starts at index 0, although the first one was
        // set to 2: the rate is kept in the view and not shared.
        fixture.Command(ID_WINDOW_NEW);
        QCOMPARE(fixture.ActiveView()->m_nRateIndex, 0);
    }

    void aboutBoxClosesWithOkOrEsc() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        for (bool useEsc : {false, true}) {
            // Shows that the callback ran to its end; a check that fails in it returns before this
            // is set.
            bool shown = false;
            WhenModalShows([&](QDialog& dialog) {
                QCOMPARE(dialog.windowTitle(), QString("About WQD"));
                QStringList texts;
                for (QLabel* label : dialog.findChildren<QLabel*>()) {
                    texts << label->text();
                }
                QVERIFY(texts.contains("WQD Version 1.0"));
                shown = true;
                if (useEsc) {
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                } else {
                    Click(dialog, IDOK);
                }
            });
            fixture.Command(ID_APP_ABOUT);
            QVERIFY(shown);
            // Either way of closing must leave no modal widget behind.
            QVERIFY(!QApplication::activeModalWidget());
        }
    }
};

QTEST_MAIN(FormDialogsTest)
#include "form_dialogs_test.moc"
