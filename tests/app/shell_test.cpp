// The main window and its measurement windows: start-up, menus for the
// state, check marks and pressed toolbar buttons, disabled commands, titles,
// window fitting, and a run that keeps the windows answering.

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/qt/form_view_peer.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

// Drives the running program by command ids and clicks, then reads the outcome from the Qt objects
// a user would see: actions, toolbar buttons, titles and window geometry. Every test starts its
// own AppFixture, which opens with one window on the document WQD1. After fixture.Command the
// states and titles are read at once, whereas after a window is maximised or restored directly
// through Qt the title test calls UpdateCommandUI first. Expected sizes are worked out from the
// form's own size and the frame's constants, so they do not depend on the fonts of the platform.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void startsMaximisedWithOneWindowTitledWQD1() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // Tested as a bit, because the window state can carry other flags at the same time, such
        // as the active one.
        QVERIFY(fixture.Main().windowState() & Qt::WindowMaximized);
        QCOMPARE(fixture.Main().ChildFrames().size(), std::size_t(1));
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("WQD1"));
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - WQD1"));
        QVERIFY(fixture.messages.empty());
    }

    void badDeviceValueEndsTheStartUp() {
        AppFixture fixture;
        // Set before Start, which has to read the value, refuse it and return false. The message
        // must name the bad value, but its wording is otherwise left open.
        qputenv("WQD_DEVICE", "usb-mystery");
        QVERIFY(!fixture.Start());
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QVERIFY2(fixture.messages[0].text.find("usb-mystery") != std::string::npos,
                 fixture.messages[0].text.c_str());
    }

    void modeCommandMovesTheCheckMarkAndPressesItsButton() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QToolBar* toolbar = fixture.Main().ToolBar();
        auto button = [&](UINT id) {
            // The toolbar makes one button for each action, so the button and the menu item can be
            // compared for the same command. The cast gives null if the toolbar has no tool button
            // for the action.
            return qobject_cast<QToolButton*>(toolbar->widgetForAction(fixture.Action(id)));
        };
        QVERIFY(fixture.Action(ID_MODE_NORMAL)->isChecked());
        QVERIFY(button(ID_MODE_NORMAL)->isChecked());

        fixture.Command(ID_MODE_BACKGROUND);
        QCOMPARE(fixture.ActiveView()->m_nMode, int(ModeBackground));
        QVERIFY(!fixture.Action(ID_MODE_NORMAL)->isChecked());
        QVERIFY(fixture.Action(ID_MODE_BACKGROUND)->isChecked());
        QVERIFY(button(ID_MODE_BACKGROUND)->isChecked());
        QVERIFY(!button(ID_MODE_NORMAL)->isChecked());

        // Toggles and the edge group, pressed from the toolbar itself.
        QTest::mouseClick(button(ID_EXT_TRIGGER), Qt::LeftButton);
        QTest::mouseClick(button(ID_TRIGGER_FALLING), Qt::LeftButton);
        QVERIFY(fixture.Action(ID_EXT_TRIGGER)->isChecked());
        QVERIFY(fixture.Action(ID_TRIGGER_FALLING)->isChecked());
        QVERIFY(!fixture.Action(ID_TRIGGER_RISING)->isChecked());
        // Switching the external trigger off must not reset the edge: the view still has the
        // falling edge chosen afterwards.
        QTest::mouseClick(button(ID_EXT_TRIGGER), Qt::LeftButton);
        QVERIFY(!fixture.Action(ID_EXT_TRIGGER)->isChecked());
        QCOMPARE(int(fixture.ActiveView()->m_bFallingEdge), 1);

        // A new window on the document starts in Normal mode: the marks follow it.
        fixture.Command(ID_WINDOW_NEW);
        // The mode and the edge belong to the view and not to the document, so the second window
        // has its own defaults while the first keeps Background and the falling edge.
        QVERIFY(fixture.Action(ID_MODE_NORMAL)->isChecked());
        QVERIFY(!fixture.Action(ID_MODE_BACKGROUND)->isChecked());
        QVERIFY(fixture.Action(ID_TRIGGER_RISING)->isChecked());
    }

    void commandsWithoutHandlerStayDisabled() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        for (UINT id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE, ID_FILE_PRINT}) {
            QVERIFY2(!fixture.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        // The counterpart to the loop above: commands with a handler are enabled in the same
        // state, so the greying is not a blanket one.
        for (UINT id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_CALIBRATION_COEFFICIENTS,
                        ID_MODE_BACKGROUND, ID_WINDOW_NEW, ID_APP_ABOUT}) {
            QVERIFY2(fixture.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        // No data yet: nothing to copy or export.
        QVERIFY(!fixture.Action(ID_EDIT_COPY)->isEnabled());
        QVERIFY(!fixture.Action(ID_EXPORT_DATA)->isEnabled());
        // A disabled command chosen anyway (an accelerator) does nothing.
        fixture.Command(ID_NEXT_PANE);

        // Closes the only window. The main window then changes its menu, drops the document from
        // its title and greys the commands that need a window, while New stays available.
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.Main().CurrentMenuId(), 128);
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD"));
        QVERIFY(!fixture.Action(ID_FILE_CLOSE)->isEnabled());
        QVERIFY(!fixture.Action(ID_MODE_NORMAL)->isEnabled());
        QVERIFY(fixture.Action(ID_FILE_NEW)->isEnabled());
        // The empty recent-file list shows its grayed placeholder.
        QCOMPARE(fixture.Action(ID_FILE_MRU_FILE1)->text(), QString("Recent File"));
        QVERIFY(!fixture.Action(ID_FILE_MRU_FILE1)->isEnabled());
    }

    void toolbarAndStatusBarToggleWithCheckMarks() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(fixture.Action(ID_VIEW_TOOLBAR)->isChecked());
        fixture.Command(ID_VIEW_TOOLBAR);
        // isHidden reports that the toolbar itself was hidden, whereas isVisible would also depend
        // on whether its parent window is showing.
        QVERIFY(fixture.Main().ToolBar()->isHidden());
        QVERIFY(!fixture.Action(ID_VIEW_TOOLBAR)->isChecked());
        fixture.Command(ID_VIEW_STATUS_BAR);
        QVERIFY(!fixture.Action(ID_VIEW_STATUS_BAR)->isChecked());
        fixture.Command(ID_VIEW_TOOLBAR);
        QVERIFY(!fixture.Main().ToolBar()->isHidden());
    }

    void windowsAndTitles() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Command(ID_WINDOW_NEW);
        std::vector<CChildFrame*> frames = fixture.Main().ChildFrames();
        // The frames come in the order they were created, and the indices below rely on it.
        QCOMPARE(frames.size(), std::size_t(2));
        QCOMPARE(frames[0]->windowTitle(), QString("WQD1:1"));
        QCOMPARE(frames[1]->windowTitle(), QString("WQD1:2"));
        // The main title names the document without the window's number, even though the active
        // window is WQD1:2.
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - WQD1"));

        fixture.Command(ID_FILE_NEW);
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("WQD2"));
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - WQD2"));

        // Closing one of two windows keeps the document; the title loses its number.
        frames[1]->close();
        // WQD1 stays open through its other window, and WQD2 is the second document. From here on
        // frames[1] is a closed window and must not be used.
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        QCOMPARE(frames[0]->windowTitle(), QString("WQD1"));

        fixture.Command(ID_WINDOW_CASCADE);
        fixture.Command(ID_WINDOW_TILE_HORZ);
        QCOMPARE(fixture.Main().ChildFrames().size(), std::size_t(2));

        // Arrange Icons lines the minimised windows up along the bottom.
        for (CChildFrame* frame : fixture.Main().ChildFrames()) {
            frame->showMinimized();
        }
        fixture.Command(ID_WINDOW_ARRANGE);
        const int bottom = fixture.Main().MdiArea()->viewport()->height();
        std::vector<CChildFrame*> icons = fixture.Main().ChildFrames();
        // QRect::bottom() is y + height - 1, hence the added 1: an icon at y 570 and 30 high has a
        // bottom() of 599 and ends at 600.
        QCOMPARE(icons[0]->geometry().bottom() + 1, bottom);
        QCOMPARE(icons[1]->geometry().bottom() + 1, bottom);
        QCOMPARE(icons[0]->x(), 0);
        // The second icon begins exactly where the first one ends, without a gap.
        QCOMPARE(icons[1]->x(), icons[0]->width());
    }

    void cascadeKeepsEachWindowAtItsFormsSize() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Command(ID_FILE_NEW);
        fixture.Command(ID_WINDOW_NEW);
        std::vector<CChildFrame*> frames = fixture.Main().ChildFrames();
        QCOMPARE(frames.size(), std::size_t(3));
        // One window is maximised beforehand to show that the cascade restores it before placing
        // it.
        frames[1]->showMaximized();
        const QSize formFrame = frames[0]->FormFrameSize();
        struct Case {
            QSize main;  // the main window's size
            bool formFits;
        };
        // Twice the form's frame leaves room for it and half does not. The check on the area's
        // width below confirms this, since the area is smaller than the main window.
        for (const Case& c : {Case{formFrame * 2, true}, Case{formFrame / 2, false}}) {
            // The program starts maximised, and the size given next should apply to a normal
            // window.
            fixture.Main().showNormal();
            fixture.Main().resize(c.main);
            // Lets the layout pass the new size on to the MDI area before its viewport is
            // measured.
            QCoreApplication::processEvents();
            const QSize area = fixture.Main().MdiArea()->viewport()->size();
            QCOMPARE(area.width() >= formFrame.width(), c.formFits);
            fixture.Command(ID_WINDOW_CASCADE);
            for (std::size_t i = 0; i < frames.size(); ++i) {
                QVERIFY(!frames[i]->isMaximized());
                // boundedTo takes the smaller value in each dimension: a frame of 900 x 500 in an
                // area of 450 x 220 becomes 450 x 220.
                QCOMPARE(frames[i]->size(), formFrame.boundedTo(area));
                // With room, windows 0, 1 and 2 stand at 0, 1 and 2 steps from the corner. Without
                // it they all go to the corner, as an offset would push them out of the area.
                const int offset = c.formFits ? int(i) * CMainFrame::kCascadeStep : 0;
                QCOMPARE(frames[i]->pos(), QPoint(offset, offset));
            }
        }
    }

    void maximisedWindowShowsTheDocumentsNameOnceInTheTitle() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.ActiveFrame()->showMaximized();
        fixture.Main().UpdateCommandUI();
        // Qt adds the title of a maximised subwindow in brackets to the main window's own title,
        // so the program's part must leave the document's name out or it would appear twice.
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - [WQD1]"));
        fixture.Main().UpdateCommandUI();  // what the idle update runs leaves it so
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - [WQD1]"));

        fixture.Command(ID_FILE_NEW);
        // A window opened while the active one is maximised is maximised as well, and its name
        // takes over the brackets.
        QVERIFY(fixture.ActiveFrame()->isMaximized());
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - [WQD2]"));

        fixture.ActiveFrame()->showNormal();
        fixture.Main().UpdateCommandUI();
        QCOMPARE(fixture.Main().windowTitle(), QString("WQD - WQD2"));
    }

    void frameShrinksToTheFormButNeverGrows() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CChildFrame* frame = fixture.ActiveFrame();
        FormViewPeer* form = frame->Peer();
        const QSize formSize = form->TemplateSize();
        // Started at 900 x 600 (or as wide as the form needs), then fitted.
        QCOMPARE(form->size(), formSize);
        QVERIFY(frame->height() < CChildFrame::kInitialHeight);
        // The second value is the form's width plus the frame's borders: a form 940 wide in
        // borders of 20 needs 960, which is more than 900. As the form already has its full width,
        // the check holds when the frame is at least kInitialWidth wide.
        QCOMPARE(frame->width(), std::max(CChildFrame::kInitialWidth,
                                          formSize.width() + frame->width() - form->width()));

        // What the frame adds around the form. Adding it to a wanted form size gives the frame
        // size that produces exactly that form.
        const QSize decoration = frame->size() - form->size();
        frame->resize(formSize / 2 + decoration);
        // The true asks for shrinking only, so a frame at half the form's size stays as it is.
        fixture.ActiveView()->ResizeParentToFit(true);
        QCOMPARE(form->size(), formSize / 2);

        // Now 200 too wide and 100 too high, so both dimensions come back to the form's size.
        frame->resize(formSize + QSize(200, 100) + decoration);
        fixture.ActiveView()->ResizeParentToFit(true);
        QCOMPARE(form->size(), formSize);

        // Smaller than the form in one dimension: only the other one shrinks.
        frame->resize(QSize(formSize.width() + 200, formSize.height() / 2) + decoration);
        fixture.ActiveView()->ResizeParentToFit(true);
        QCOMPARE(form->size(), QSize(formSize.width(), formSize.height() / 2));
    }
};

// Supplies main() and the application object; the moc file below belongs to the class defined in
// this source file.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
