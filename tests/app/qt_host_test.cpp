// The Qt host's services: message boxes (caption, icon, buttons, Esc), file
// dialog filters and default extensions, dialog units, the clipboard, and the
// clock that keeps the windows answering while a command waits.

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <thread>
#include <vector>
#include "framework/dialog.h"
#include "framework/dialog_template.h"
#include "framework/headless/headless_host.h"
#include "framework/headless/memory_profile.h"
#include "framework/qt/dialog_units.h"
#include "framework/qt/file_dialog_filter.h"
#include "framework/qt/qt_host.h"
#include "framework/qt/template_window_peer.h"
#include "tests/app/app_fixture.h"
#include "tests/support/temp_dir.h"

class QtHostTest : public QObject {
    Q_OBJECT

private slots:
    // Each case opens one box, reads it while it is on the screen and answers it from the handler;
    // MessageBox then returns the answer as a Windows ID.
    void messageBoxButtonsAndAnswers() {
        MemoryProfileStore profile;
        QtHost host(profile, "WQD");
        struct Case {
            UINT type;
            QMessageBox::Icon icon;
            int buttons;
            // Has to close the box, or the modal MessageBox call does not return.
            std::function<void(QMessageBox&)> act;
            int expected;
        };
        // Both helpers return a closure that holds its key or button by value, so it can be stored
        // in the table and called later.
        auto press = [](Qt::Key key) {
            return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
        };
        auto click = [](QMessageBox::StandardButton which) {
            return [which](QMessageBox& box) { box.button(which)->click(); };
        };
        // Esc answers Cancel where the box has that button, but OK where OK is the only one.
        // Return takes the default button, which is Yes in the row without an icon.
        const Case cases[] = {
            {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning, 1, press(Qt::Key_Escape), IDOK},
            {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning, 1, press(Qt::Key_Return), IDOK},
            {MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning, 3, press(Qt::Key_Escape),
             IDCANCEL},
            {MB_YESNOCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning, 3, click(QMessageBox::No),
             IDNO},
            {MB_YESNOCANCEL, QMessageBox::NoIcon, 3, press(Qt::Key_Return), IDYES},
            {MB_OKCANCEL | MB_ICONERROR, QMessageBox::Critical, 2, press(Qt::Key_Escape), IDCANCEL},
        };
        for (const Case& c : cases) {
            QString title;
            QString text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            int buttons = 0;
            WhenModalShows([&](QDialog& dialog) {
                // The cast is unchecked and relies on the host showing its message boxes as
                // QMessageBox.
                auto& box = static_cast<QMessageBox&>(dialog);
                title = box.windowTitle();
                text = box.text();
                icon = box.icon();
                buttons = static_cast<int>(box.buttons().size());
                // Comes last, since it closes the box; the properties are copied out before that.
                c.act(box);
            });
            QCOMPARE(host.MessageBox("Can't connect to device", c.type), c.expected);
            QCOMPARE(title, QString("WQD"));
            QCOMPARE(text, QString("Can't connect to device"));
            QCOMPARE(icon, c.icon);
            QCOMPARE(buttons, c.buttons);
        }
    }

    void fileDialogFilters() {
        struct Case {
            const char* filter;
            QStringList expected;
        };
        // A filter is label|pattern pairs with a closing bar. The pattern replaces what the label
        // has in parentheses, "*.*" turns into "*", and blanks around a label go. A label without
        // parentheses gets the pattern added: "Data|*.wqd;*.wqs||" gives "Data (*.wqd *.wqs)". A
        // label without a pattern, as in "Broken|", gives no filter.
        const Case cases[] = {
            {"Setup files (*.wqs) |*.wqs| All files (*.*) |*.*||",
             {"Setup files (*.wqs)", "All files (*)"}},
            {"Text files (*.txt) |*.txt| All files (*.*) |*.*||",
             {"Text files (*.txt)", "All files (*)"}},
            {"WQD files (*.wqd)|*.wqd|All Files (*.*)|*.*||",
             {"WQD files (*.wqd)", "All Files (*)"}},
            {"Data|*.wqd;*.wqs||", {"Data (*.wqd *.wqs)"}},
            {"", {}},
            {"Broken|", {}},
        };
        for (const Case& c : cases) {
            QCOMPARE(QtNameFilters(c.filter), c.expected);
        }
    }

    void fileDialogAnswersGetTheDefaultExtension() {
        MemoryProfileStore profile;
        QtHost host(profile, "WQD");
        TempDir dir;
        // The name has no extension on purpose: adding the default one would give "plain.wqd",
        // which does not exist.
        const std::string existing = dir / "plain";
        QFile file(QString::fromStdString(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        std::optional<std::string> answer;
        // The hook stands in for the dialog and reads the answer by reference, so assigning to it
        // below changes the next reply.
        host.SetFileDialogHook([&](const FileDialogRequest&) { return answer; });
        // The default extension is given without its dot; the host adds both, so "new" comes back
        // as "new.wqs".
        FileDialogRequest save{false, "wqs", "", OFN_OVERWRITEPROMPT, "Setup files|*.wqs||"};
        answer = dir / "new";
        QCOMPARE(host.RunFileDialog(save), std::optional<std::string>(*answer + ".wqs"));
        // No answer stands for a cancelled dialog, which must stay empty and not become a bare
        // extension.
        answer = std::nullopt;
        QCOMPARE(host.RunFileDialog(save), std::optional<std::string>());

        // Opening takes an existing file by its own name.
        FileDialogRequest open{true, "wqd", "", OFN_FILEMUSTEXIST, "WQD files|*.wqd||"};
        answer = existing;
        QCOMPARE(host.RunFileDialog(open), std::optional<std::string>(existing));
    }

    // Hosts of either kind, made inside one another, each put back the host
    // that was in force before them.
    void hostsOfBothKindsPutBackTheOneBefore() {
        MemoryProfileStore profile;
        // Three hosts are nested here: headless, then Qt, then headless again. The braces end them
        // in reverse order, and after each end the host around it must be the one AfxHost()
        // returns.
        HeadlessHost headless;
        {
            QtHost qt(profile, "WQD");
            QCOMPARE(&AfxHost(), static_cast<IHost*>(&qt));
            {
                HeadlessHost inner;
                QCOMPARE(&AfxHost(), static_cast<IHost*>(&inner));
            }
            QCOMPARE(&AfxHost(), static_cast<IHost*>(&qt));
        }
        QCOMPARE(&AfxHost(), static_cast<IHost*>(&headless));
    }

    void dialogUnitsScaleWithTheFont() {
        const DialogBaseUnits units{7, 13};
        // Horizontal units are quarters of the base width, vertical ones eighths of the base
        // height, rounded to the nearest pixel: 512 * 7 / 4 = 896 and 338 * 13 / 8 = 549.25, so
        // 549. In the rectangle below, 50 * 7 / 4 = 87.5 goes up to 88 and 6 * 13 / 8 = 9.75 to
        // 10.
        QCOMPARE(DialogUnitsToPixels(units, 512, 338), QSize(896, 549));
        QCOMPARE(DialogUnitsToPixels(units, 11, 6, 50, 14), QRect(19, 10, 88, 23));
        const DialogTemplate dialog{0, "", 10, 10, "MS Shell Dlg", 8, false, {}};
        QFont font = DialogFont(dialog);
        QCOMPARE(font.pointSize(), 8);
        DialogBaseUnits measured = BaseUnitsOf(font);
        // The height is compared with the font's own metrics and the width only with zero, because
        // the pixels depend on the fonts installed.
        QCOMPARE(measured.cy, QFontMetrics(font).height());
        QVERIFY(measured.cx > 0);
    }

    void aDialogTallerThanTheScreenShrinksItsScrollFrame() {
        // 250 check boxes in a frame of their full height, a button below.
        class TallDialog : public CDialog {
        public:
            TallDialog() : CDialog(900) {
                // Children are placed relative to the frame. Row i has the ID 2000 + i and stands
                // at 3 + 12 * i, so the last row, 249, has the ID 2249 and stands at 2991.
                ControlTemplate frame{ControlKind::ScrollFrame, IDC_STATIC, "", 7, 7, 200, 3000};
                for (int i = 0; i < 250; ++i) {
                    frame.children.push_back({ControlKind::CheckBox, 2000 + i,
                                              "row " + std::to_string(i), 3, 3 + 12 * i, 150, 10});
                }
                // The sizes fit together with margins of 7: 7 + 200 + 7 = 214 across, and 7 + 3000
                // + 7 = 3014 down to the button, whose 14 and a last margin make 3035.
                m_template = {900,
                              "Tall",
                              214,
                              3035,
                              "MS Shell Dlg",
                              8,
                              false,
                              {std::move(frame),
                               {ControlKind::PushButton, IDCANCEL, "Cancel", 157, 3014, 50, 14}}};
            }
            // Hands out a pointer to a member, valid as long as the dialog object lives.
            const DialogTemplate* GetTemplate() const override { return &m_template; }

        private:
            DialogTemplate m_template;
        };
        MemoryProfileStore profile;
        QtHost qt(profile, "WQD");
        // Starts as a text that is not empty, so the test fails if the dialog never shows.
        QString outside = QStringLiteral("not shown");
        bool cancelInside = false;
        bool lastRowThere = false;
        WhenModalShows([&](QDialog& dialog) {
            outside = OutsideItsScreen(dialog);
            auto* button = dialog.findChild<QPushButton*>(ControlObjectName(IDCANCEL));
            cancelInside = dialog.rect().contains(button->geometry());
            // The last row must exist even though the shrunken frame cannot show all rows at once.
            lastRowThere = dialog.findChild<QCheckBox*>(ControlObjectName(2249)) != nullptr;
            button->click();
        });
        TallDialog dialog;
        QCOMPARE(dialog.DoModal(), IDCANCEL);
        QVERIFY(lastRowThere);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QVERIFY(cancelInside);
    }

    void clipboardAndDecimalSeparator() {
        MemoryProfileStore profile;
        QtHost host(profile, "WQD");
        // The tab, the decimal comma, the line end and the trailing blank must all come back
        // unchanged.
        QVERIFY(host.SetClipboardText("10\t0,5\r\n "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("10\t0,5\r\n "));
        // Compared with the system's locale and not with a fixed character, so the test holds on a
        // machine with either separator.
        QCOMPARE(QString::fromStdString(host.GetLocaleDecimalSeparator()),
                 QLocale::system().decimalPoint());
    }

    void tasksPostedFromAnotherThreadRunOnThisOneInOrder() {
        MemoryProfileStore profile;
        QtHost host(profile, "WQD");
        std::vector<int> ran;
        std::vector<bool> onThisThread;
        const auto self = std::this_thread::get_id();
        std::thread worker([&] {
            for (int i = 0; i < 3; ++i) {
                // The loop variable is captured by value, as the task runs after the loop has
                // moved on; the vectors are captured by reference and outlive the tasks.
                host.PostToUserInterface([&, i] {
                    ran.push_back(i);
                    onThisThread.push_back(std::this_thread::get_id() == self);
                });
            }
        });
        // Once the worker has ended, all three tasks are posted. That none has run yet shows that
        // posting only queues them; they run inside ProcessUntil, on the thread that calls it.
        worker.join();
        QVERIFY(ran.empty());
        host.ProcessUntil([&] { return ran.size() == 3; });
        QCOMPARE(ran, (std::vector<int>{0, 1, 2}));
        QCOMPARE(onThisThread, (std::vector<bool>{true, true, true}));
    }
};

QTEST_MAIN(QtHostTest)
#include "qt_host_test.moc"
