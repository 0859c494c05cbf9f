// The series, browser and compare windows beside the main window: each is a
// tool window of it, which the window system keeps in front; the dialogs and
// messages they ask for open over them, and they are the active window again
// afterwards; the Window menu lists them after the measurement windows, in a
// group of their own.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QWindow>
#include <QtTest>
#include <fstream>
#include <functional>

#include "app/compare/compare_window.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/series/series_window.h"
#include "app/window_list_menu.h"
#include "app/wqd.h"
#include "framework/qt/qt_host.h"
#include "tests/app/app_fixture.h"

namespace {

QWidget* Window(AppFixture& fixture, const char* name) {
    return fixture.Main().findChild<QWidget*>(QString::fromLatin1(name));
}

// Activates window; a tool window counts as active with its main window
// (isActiveWindow), so the application's active window is asked.
bool MakeActive(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}

// The browser on folder, its rows listed and the first one selected.
QWidget* BrowseAndSelectFirst(AppFixture& fixture, const std::string& folder) {
    fixture.fileAnswers.push_back(folder);
    fixture.Command(ID_FILE_BROWSE_FOLDER);
    QWidget* browser = Window(fixture, "measurementBrowser");
    auto* table = browser->findChild<QTableView*>(QStringLiteral("browserTable"));
    if (!QTest::qWaitFor([table] { return table->model()->rowCount() > 0; }, 5000)) {
        return nullptr;
    }
    table->selectRow(0);
    return browser;
}

// Clicks the button of window with the host's real dialogs and message
// boxes; the first one to show is cancelled. The window it belonged to.
QWidget* ParentOfDialogAfterClick(AppFixture& fixture, QWidget& window, const char* button) {
    fixture.App().Host().SetMessageBoxHook({});
    fixture.App().Host().SetFileDialogHook({});
    QWidget* parent = nullptr;
    WhenModalShows([&parent](QDialog& dialog) {
        parent = dialog.parentWidget();
        dialog.reject();
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    return parent;
}

// Counts the times a window is raised above the others.
class RaiseCounter : public QObject {
public:
    explicit RaiseCounter(QWidget& window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::ZOrderChange ? 1 : 0;
        return false;
    }
};

}  // namespace

class FeatureWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void dialogsAndMessagesOpenOverTheWindowThatAsked_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        // Save plan... and Start without an output folder (its message).
        QTest::newRow("series, file dialog") << "seriesWindow"
                                             << "seriesSave";
        QTest::newRow("series, message") << "seriesWindow"
                                         << "seriesStart";
        QTest::newRow("browser, folder dialog") << "measurementBrowser"
                                                << "browserExportCsv";
        // Opening a file that can no longer be read: the browser's message.
        QTest::newRow("browser, message") << "measurementBrowser"
                                          << "browserOpen";
        QTest::newRow("compare, file dialog") << "compareWindow"
                                              << "compareExportPicture";
    }

    void dialogsAndMessagesOpenOverTheWindowThatAsked() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));
        QWidget* asking = nullptr;
        if (window == "seriesWindow") {
            fixture.Command(ID_MEASUREMENT_SERIES);
            asking = fixture.Main().Series();
            fixture.Main().Series()->SetOutputFolder("");
        } else if (window == "measurementBrowser") {
            const std::string folder = fixture.TempPath("");
            const std::string listed = fixture.TempPath("damaged.wqd");
            QVERIFY(
                QFile::copy(WQD_SOURCE_DIR "/docs/example.wqd", QString::fromStdString(listed)));
            asking = BrowseAndSelectFirst(fixture, folder);
            std::ofstream(listed) << "not a document";
        } else {
            fixture.Command(ID_WINDOW_COMPARE);
            asking = Window(fixture, "compareWindow");
        }
        QVERIFY(asking);
        // A tool window of the main window: the window system keeps it in front.
        QCOMPARE(asking->windowType(), Qt::Tool);
        QCOMPARE(asking->windowHandle()->transientParent(), fixture.Main().windowHandle());
        QVERIFY(MakeActive(*asking));

        const RaiseCounter raised(*asking);
        QCOMPARE(ParentOfDialogAfterClick(fixture, *asking, qPrintable(button)), asking);
        // Back in front, where the user's next click goes.
        QCOMPARE(raised.count, 1);
        QTRY_COMPARE(QApplication::activeWindow(), asking);
        QVERIFY(asking->isVisible());
    }

    void theBrowsersExportIsSaidInTheBrowserInFront() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QWidget* browser = BrowseAndSelectFirst(fixture, WQD_SOURCE_DIR "/docs/fitting");
        QVERIFY(browser);
        QVERIFY(MakeActive(*browser));
        fixture.fileAnswers.push_back(fixture.TempPath(""));
        QTest::mouseClick(browser->findChild<QPushButton*>(QStringLiteral("browserExportCsv")),
                          Qt::LeftButton);
        QCOMPARE(QApplication::activeWindow(), browser);
        QVERIFY(browser->findChild<QLabel*>(QStringLiteral("browserStatus"))
                    ->text()
                    .startsWith(QStringLiteral("Exported ")));
    }

    void theWindowMenuListsTheFeatureWindowsInAGroupOfTheirOwn() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Command(ID_FILE_NEW);
        fixture.Command(ID_MEASUREMENT_SERIES);
        fixture.Command(ID_WINDOW_COMPARE);
        QVERIFY(BrowseAndSelectFirst(fixture, WQD_SOURCE_DIR "/docs/fitting"));
        fixture.Main().UpdateCommandUI();

        QMenu* windowMenu = nullptr;
        for (QMenu* menu : fixture.Main().CurrentMenus()) {
            if (menu->title() == "&Window") {
                windowMenu = menu;
            }
        }
        QVERIFY(windowMenu);
        // After the menu's own items, each list behind a separator of its own.
        QStringList shown;
        for (QAction* action : windowMenu->actions()) {
            if (action->isVisible()) {
                shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
        }
        const QString browse = QStringLiteral("Browse " WQD_SOURCE_DIR "/docs/fitting");
        QCOMPARE(shown, (QStringList{"&New Window", "&Cascade", "&Tile", "&Arrange Icons", "-",
                                     "Com&pare...", "-", "&1 WQD1", "&2 WQD2", "-", "&3 Series",
                                     "&4 Compare documents", "&5 " + browse}));
        // Measurement windows are check items, the active one checked; the
        // feature windows are plain items.
        QVERIFY(fixture.Main().WindowList().Items()[1]->isChecked());
        for (QAction* item : fixture.Main().FeatureWindowList().Items()) {
            QVERIFY(!item->isCheckable());
        }

        // An item brings its window back in front, also from the taskbar's minimum.
        QWidget* series = fixture.Main().Series();
        series->showMinimized();
        QVERIFY(MakeActive(fixture.Main()));
        fixture.Main().FeatureWindowList().Items()[0]->trigger();
        QTRY_COMPARE(QApplication::activeWindow(), series);
        QVERIFY(!series->isMinimized());

        // A closed window leaves the list.
        Window(fixture, "compareWindow")->close();
        fixture.Main().UpdateCommandUI();
        QStringList features;
        for (QAction* item : fixture.Main().FeatureWindowList().Items()) {
            features << item->text();
        }
        QCOMPARE(features, (QStringList{"&3 Series", "&4 " + browse}));
    }
};

QTEST_MAIN(FeatureWindowsTest)
#include "feature_windows_test.moc"
