// The measurement browser of File > Browse folder: files that cannot be
// opened greyed and named with why, files with a problem marked; natural
// sorting; the optional columns of the run's settings; several documents
// previewed overlaid; Compare of the selection alone; columns as wide as
// their texts, with the whole text in the tool tip of a cut one; Esc.

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/browser/browser_model.h"
#include "app/browser/chart_preview.h"
#include "app/browser/cut_text_tips.h"
#include "app/browser/measurement_browser.h"
#include "app/compare/compare_window.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "tests/app/app_fixture.h"
#include "tests/app/browser_fixture.h"
#include "view/wqdview.h"

using namespace browsertest;

namespace {

// docs/example.wqd with that sample and actinic amplitude, saved as path.
void WriteWithAmplitude(const std::string& path, const std::string& sample, int amplitude) {
    std::string error;
    const std::unique_ptr<CWQDDoc> doc = ReadDocumentQuietly(kExample, error);
    // When a check fails in this helper, the macro leaves the helper alone: the calling test goes
    // on without the file, with the failure recorded.
    QVERIFY2(doc, error.c_str());
    doc->m_details.sample = sample;
    doc->m_nActinicAmplitude = amplitude;
    QVERIFY(doc->OnSaveDocument(path));
}

std::string Bytes(const std::string& path) {
    // A file that cannot be read gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next line of a test uses it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The browser of folder (with its subfolders when asked), listed.
MeasurementBrowser* BrowseListed(AppFixture& fixture, const std::string& folder,
                                 bool subfolders = false) {
    // Queued before the command, because the folder dialog is asked for while the command runs;
    // with an empty queue it would count as cancelled.
    fixture.fileAnswers.push_back(folder);
    fixture.Command(ID_FILE_BROWSE_FOLDER);
    MeasurementBrowser* browser = Browser(fixture);
    if (!browser) {
        return nullptr;
    }
    if (subfolders) {
        // The dialog chooses a folder only, so subfolders are asked for by setting the same folder
        // again with the flag.
        browser->SetFolder(folder, true);
    }
    // Waits with the event loop running and gives up after kListedWithin. Callers check for null,
    // which stands for no browser as well as for a listing that did not end.
    if (!QTest::qWaitFor([browser] { return !browser->IsListing(); }, kListedWithin)) {
        return nullptr;
    }
    return browser;
}

QPushButton* Button(MeasurementBrowser& browser, const char* name) {
    return browser.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The row of file in the table as shown.
int RowOf(MeasurementBrowser& browser, const QString& file) {
    // Looked up anew at each call, since sorting moves the rows; -1 when the file is not listed.
    // In a folder listed with its subfolders, file is the path below the folder, such as
    // "older/a.wqd".
    return static_cast<int>(Column(browser, BrowserModel::File).indexOf(file));
}

QModelIndex Cell(MeasurementBrowser& browser, const QString& file, int column) {
    return Table(browser)->model()->index(RowOf(browser, file), column);
}

}  // namespace

// Each slot starts a program of its own through AppFixture and fills a folder of its own, so the
// tests depend neither on their order nor on each other's files.
class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    // Derives four damaged files from one good document, then checks how they are listed, which
    // buttons a selection allows, and what happens when a file goes bad after the listing.
    void filesThatCannotBeOpenedAreGreyedMarkedAndNamedWithWhy() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("mixed");
        std::filesystem::create_directories(folder);
        WriteDocument(folder / "good.wqd", "leaf", "", "2026-12-14T09:00:00Z");
        WriteDocument(folder / "other.wqd", "leaf", "", "2026-12-14T10:00:00Z");
        const std::string whole = Bytes(folder / "good.wqd");
        // Cut inside the measured data: still openable, but marked.
        WriteBytes(folder / "short.wqd", whole.substr(0, 10000));
        // One byte less leaves the measured data whole and spoils only the details at the end of
        // the file.
        WriteBytes(folder / "details.wqd", whole.substr(0, whole.size() - 1));
        // The start of a document with its fourth byte changed is enough to be taken for a
        // settings file, so none has to be saved here.
        std::string settings = whole.substr(0, 77);
        settings[3] = 0x61;  // the settings file's signature
        WriteBytes(folder / "settings.wqd", settings);
        WriteBytes(folder / "empty.wqd", "");

        MeasurementBrowser* browser = BrowseListed(fixture, folder);
        QVERIFY(browser);
        // A file that cannot be opened has no time of measurement to show; the Measured column
        // gives the reason instead.
        QCOMPARE(Cell(*browser, "empty.wqd", BrowserModel::Measured).data().toString(),
                 QStringLiteral("The file is empty."));
        QCOMPARE(Cell(*browser, "settings.wqd", BrowserModel::Measured).data().toString(),
                 QStringLiteral("It is a settings file, not a document."));
        QVERIFY(Cell(*browser, "settings.wqd", BrowserModel::Sample)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Cannot open settings.wqd: it is a settings file")));
        // Marked beside the name: what cannot be opened, a short file, details
        // that cannot be read; the mark's tool tip says what it is.
        for (const char* marked : {"empty.wqd", "settings.wqd", "short.wqd", "details.wqd"}) {
            QVERIFY2(Cell(*browser, marked, BrowserModel::File).data(Qt::DecorationRole).isValid(),
                     marked);
        }
        QVERIFY(!Cell(*browser, "good.wqd", BrowserModel::File).data(Qt::DecorationRole).isValid());
        QVERIFY(Cell(*browser, "details.wqd", BrowserModel::File)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("The measurement details could not be read: ")));
        QVERIFY(Cell(*browser, "short.wqd", BrowserModel::File)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("The file ends inside the data")));

        // Open, Compare and Fit together only for files that can be opened.
        const auto buttons = {"browserOpen", "browserCompare", "browserFitTogether"};
        // A mark alone does not block anything: the short file and the one with spoiled details
        // can still be opened, so the three buttons stay enabled.
        SelectRows(*browser, {"good.wqd", "short.wqd", "details.wqd"});
        for (const char* name : buttons) {
            QVERIFY2(Button(*browser, name)->isEnabled(), name);
        }
        // A single file that cannot be opened disables the three buttons for the whole selection,
        // even with good.wqd in it.
        SelectRows(*browser, {"good.wqd", "empty.wqd"});
        for (const char* name : buttons) {
            QVERIFY2(!Button(*browser, name)->isEnabled(), name);
        }
        // Export is not tied to that rule and stays available for the same selection.
        QVERIFY(Button(*browser, "browserExportCsv")->isEnabled());
        // Nor does Enter open one.
        SelectRows(*browser, {"settings.wqd"});
        QTest::keyClick(Table(*browser), Qt::Key_Return);
        // An active document is allowed here as long as it has no path; one opened from
        // settings.wqd would have a path.
        QVERIFY(!fixture.ActiveDoc() || fixture.ActiveDoc()->GetPathName().empty());
        QVERIFY(fixture.messages.empty());

        // One exported: said in the singular.
        SelectRows(*browser, {"good.wqd"});
        // The answer to the export's question for a folder. The expected status text below uses
        // the same expression, so both spell the path alike.
        fixture.fileAnswers.push_back(fixture.TempPath(""));
        QTest::mouseClick(Button(*browser, "browserExportCsv"), Qt::LeftButton);
        QCOMPARE(browser->findChild<QLabel*>(QStringLiteral("browserStatus"))->text(),
                 QStringLiteral("Exported 1 document to %1.")
                     .arg(QString::fromStdString(fixture.TempPath(""))));

        // A file that can no longer be opened when asked to: named, with why.
        SelectRows(*browser, {"good.wqd", "other.wqd"});
        // Overwritten after the listing, so the row still counts as openable and the button is
        // enabled; the fault shows only when the file is read.
        WriteBytes(folder / "good.wqd", "%PDF-1.4");
        QTest::mouseClick(Button(*browser, "browserOpen"), Qt::LeftButton);
        // One message for the one bad file; the good one in the same selection adds none.
        QCOMPARE(fixture.messages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(fixture.messages.front().text),
                 QStringLiteral("Cannot open good.wqd: it does not begin as a document does."));
        // The other was opened.
        QCOMPARE(fixture.ActiveDoc()->GetPathName(), (folder / "other.wqd").string());
    }

    // Checks the order of names with numbers in them, the columns offered by the menu, and that a
    // chosen column is still shown in the next browser.
    void sortsNaturallyAndShowsTheSettingsColumnsAsked() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("natural");
        std::filesystem::create_directories(folder);
        WriteWithAmplitude(folder / "leaf 10.wqd", "plant-10", 1000);
        WriteWithAmplitude(folder / "leaf 9.wqd", "plant-9", 900);
        WriteWithAmplitude(folder / "run-10.wqd", "plant-2", 80);
        WriteWithAmplitude(folder / "run-2.wqd", "Plant-1", 250);
        MeasurementBrowser* browser = BrowseListed(fixture, folder);
        QVERIFY(browser);
        QTableView* table = Table(*browser);

        // Compared character by character, "leaf 10" would come before "leaf 9", as 1 is less than
        // 9; compared as numbers, 9 comes before 10. The files are written in another order than
        // this one.
        const QStringList natural{"leaf 9.wqd", "leaf 10.wqd", "run-2.wqd", "run-10.wqd"};
        QCOMPARE(Column(*browser, BrowserModel::File), natural);
        table->sortByColumn(BrowserModel::File, Qt::DescendingOrder);
        QStringList reversed = natural;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(Column(*browser, BrowserModel::File), reversed);
        table->sortByColumn(BrowserModel::Sample, Qt::AscendingOrder);
        // The samples run across the order of the files: "plant-2" belongs to run-10.wqd, so this
        // order cannot be left over from the sort by file.
        QCOMPARE(Column(*browser, BrowserModel::Sample),
                 (QStringList{"Plant-1", "plant-2", "plant-9", "plant-10"}));

        // The settings' columns are there on request, by their labels.
        for (int column = BrowserModel::ActinicAmplitude; column <= BrowserModel::Period;
             ++column) {
            // The loop relies on the optional columns being consecutive values from
            // ActinicAmplitude to Period; a column added between them is checked too, and then
            // needs its label in the list below.
            QVERIFY(table->isColumnHidden(column));
        }
        auto* columns = browser->findChild<QToolButton*>(QStringLiteral("browserColumns"));
        QStringList offered;
        for (QAction* choice : columns->menu()->actions()) {
            offered << choice->text();
        }
        QCOMPARE(offered, (QStringList{"Actinic amplitude [mA]", "Samples", "Averages planned",
                                       "Period [s]"}));
        // Position 0 is the actinic amplitude, as the comparison of the labels has just shown.
        columns->menu()->actions().at(0)->trigger();
        QVERIFY(!table->isColumnHidden(BrowserModel::ActinicAmplitude));
        QVERIFY(table->columnWidth(BrowserModel::ActinicAmplitude) >=
                table->horizontalHeader()->sectionSizeHint(BrowserModel::ActinicAmplitude));
        // Sorted by their values.
        table->sortByColumn(BrowserModel::ActinicAmplitude, Qt::AscendingOrder);
        // As texts, "1000" would come first, before "250"; as values, 80 leads and 1000 ends the
        // column.
        QCOMPARE(Column(*browser, BrowserModel::ActinicAmplitude),
                 (QStringList{"80", "250", "900", "1000"}));
        std::string error;
        const auto example = ReadDocumentQuietly(kExample, error);
        // The Samples column shows m_nPulses. The files are copies of the example with only sample
        // and amplitude changed, so whichever row is first will do.
        QCOMPARE(Column(*browser, BrowserModel::Samples).front(),
                 QString::number(example->m_nPulses));

        // The next browser shows the same columns.
        browser->close();
        // Waits until the closed browser is really gone; otherwise the search by name in
        // BrowseListed could find the old window again.
        QTRY_VERIFY(!Browser(fixture));
        browser = BrowseListed(fixture, folder);
        QVERIFY(browser);
        QVERIFY(!Table(*browser)->isColumnHidden(BrowserModel::ActinicAmplitude));
        // Period was not chosen, so it shows that the choice is kept by column and not for the
        // optional ones together.
        QVERIFY(Table(*browser)->isColumnHidden(BrowserModel::Period));
    }

    // Covers the two states of the preview, one document or several overlaid, and then the two
    // meanings of Esc, which depend on whether a run is active.
    void previewsSeveralOverlaidAndClosesWithEsc() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("many");
        std::filesystem::create_directories(folder);
        QStringList all;
        // Twelve documents, two more than the overlay takes, so that the limit is reached below.
        for (int i = 1; i <= 12; ++i) {
            const std::string name = "leaf-" + std::to_string(i) + ".wqd";
            WriteWithAmplitude(folder / name, "leaf", 100 * i);
            all << QString::fromStdString(name);
        }
        MeasurementBrowser* browser = BrowseListed(fixture, folder);
        QVERIFY(browser);
        auto* preview = browser->findChild<ChartPreview*>(QStringLiteral("browserPreview"));
        SelectRows(*browser, {});
        // The preview without a selection, kept as a picture to compare with: an overlay that
        // draws nothing would look the same.
        const QImage nothing = preview->grab().toImage();
        SelectRows(*browser, {"leaf-1.wqd"});
        QVERIFY(preview->Document());
        // A single document is held by Document() and not counted as overlaid; with two selected
        // it is the other way round.
        QCOMPARE(preview->Overlaid(), std::size_t{0});
        const QImage one = preview->grab().toImage();

        SelectRows(*browser, {"leaf-1.wqd", "leaf-2.wqd"});
        QCOMPARE(preview->Overlaid(), std::size_t{2});
        QVERIFY(!preview->Document());
        const QImage two = preview->grab().toImage();
        QVERIFY(two != nothing);
        QVERIFY(two != one);
        // As many as the overlay tells apart.
        SelectRows(*browser, all);
        // Twelve are selected and ten drawn; the rest are left out without an error.
        QCOMPARE(preview->Overlaid(), std::size_t{10});

        // Esc stops a run, as from any window; without one it closes the browser.
        StartSlowRun(fixture);
        CWQDView* running = fixture.ActiveView();
        // Becomes null when the window is deleted, so the last check can see that without touching
        // a dangling pointer.
        const QPointer<MeasurementBrowser> open = browser;
        browser->activateWindow();
        // Activation may arrive later than the call. Until then focusWidget() may be null or
        // belong to another window, and the key would go astray.
        QTRY_COMPARE(QApplication::activeWindow(), browser);
        Table(*browser)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Two seconds are less than the three between averages, so the run must be stopped within
        // its pause; it could not have ended by itself in that time.
        QTRY_VERIFY_WITH_TIMEOUT(!running->IsRunActive(), 2000);
        // The first Esc was used up by the run and must leave the browser open; the second finds
        // no run and closes it.
        QVERIFY(open && open->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!open);
    }

    // Two files share the name a.wqd in different folders, and a compare window of the open
    // documents exists already; the new window must keep clear of both.
    void comparesTheSelectionAloneUnderItsNames() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("compared");
        std::filesystem::create_directories(folder / "older");
        WriteDocument(folder / "a.wqd", "leaf 1", "", "2026-12-14T09:00:00Z");
        WriteDocument(folder / "b.wqd", "leaf 2", "", "2026-12-14T10:00:00Z");
        WriteDocument(folder / "older/a.wqd", "leaf 0", "", "2026-12-13T09:00:00Z");
        // a.wqd is open as well, and so is the compare window of the open documents.
        QVERIFY(fixture.App().OpenDocumentFile(folder / "a.wqd"));
        fixture.Command(ID_WINDOW_COMPARE);
        MeasurementBrowser* browser = BrowseListed(fixture, folder, true);
        QVERIFY(browser);

        // b.wqd is left out on purpose: it is listed too, and must not turn up among the compared
        // documents.
        SelectRows(*browser, {"a.wqd", "older/a.wqd"});
        QTest::mouseClick(Button(*browser, "browserCompare"), Qt::LeftButton);
        // findChildren gives siblings in the order they were added, so the last window is the one
        // just opened from the browser and the first is that of the open documents.
        const auto windows =
            fixture.Main().findChildren<CompareWindow*>(QStringLiteral("compareWindow"));
        QCOMPARE(windows.size(), 2);
        CompareWindow* compare = windows.back();
        QVERIFY(compare->isVisible());
        QStringList compared;
        for (const auto& entry : compare->Documents().Entries()) {
            compared << QString::fromStdString(entry.name);
        }
        // The path below the folder tells the two a.wqd apart, in the list as in the title.
        QCOMPARE(compared, (QStringList{"a.wqd", "older/a.wqd"}));
        QCOMPARE(compare->windowTitle(), QStringLiteral("Compare a.wqd, older/a.wqd"));
        QCOMPARE(compare->CurrentCurves().size(), std::size_t{2});
        // The compare window of the open documents keeps them alone.
        QCOMPARE(windows.front()->Documents().Entries().size(), std::size_t{2});
    }

    // Places long texts far down the table, where a width taken from the first rows alone would
    // miss them, and one text too long for its column.
    void columnsFitTheirTextsAndACutOneShowsItInItsToolTip() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("wide");
        const std::string sub = "second-week";
        std::filesystem::create_directories(folder / sub);
        const std::string longSample(90, 's');
        WriteDocument(folder / sub / "leaf-document-0001.wqd", "leaf", "notes",
                      "2026-12-14T09:00:00Z");
        WriteDocument(folder / "leaf.wqd", longSample, "notes", "2026-12-14T10:00:00Z");
        // Sixty short rows that sort before the others push the long names and z-empty.wqd out of
        // the first rows shown.
        for (int i = 0; i < 60; ++i) {
            WriteDocument(folder / ("a-" + std::to_string(i) + ".wqd"), "a", "", "");
        }
        // Its reason in the Measured column is a text of another length than the times in the
        // other rows.
        WriteBytes(folder / "z-empty.wqd", "");
        MeasurementBrowser* browser = BrowseListed(fixture, folder, true);
        QVERIFY(browser);
        QTest::qWait(50);  // the window's layout after it grew
        QTableView* table = Table(*browser);
        // The cast holds only while the table's delegate is a CutTextTips; nothing checks it at
        // run time.
        const auto* tips = static_cast<const CutTextTips*>(table->itemDelegate());

        // Found beyond the first rows, the texts are whole, every column in view.
        const QString deep = QString::fromStdString(sub + "/leaf-document-0001.wqd");
        table->scrollTo(Cell(*browser, deep, 0));
        QVERIFY(!tips->IsCut(*table, Cell(*browser, deep, BrowserModel::File)));
        table->scrollTo(Cell(*browser, "z-empty.wqd", 0));
        QVERIFY(!tips->IsCut(*table, Cell(*browser, "z-empty.wqd", BrowserModel::Measured)));
        // The header's length is the sum of the visible columns, so at most the viewport's width
        // means that no sideways scrolling is needed.
        QVERIFY2(table->horizontalHeader()->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(table->horizontalHeader()->length())
                                .arg(table->viewport()->width())));
        QCOMPARE(OutsideItsScreen(*browser), QString());

        // A text longer than a column takes is cut, and its tool tip shows it.
        const QModelIndex sample = Cell(*browser, "leaf.wqd", BrowserModel::Sample);
        table->scrollTo(sample);
        // Ninety letters are more than the column takes, while the file name in the same row stays
        // whole: the cut belongs to the cell and not to the row.
        QVERIFY(tips->IsCut(*table, sample));
        QVERIFY(!tips->IsCut(*table, Cell(*browser, "leaf.wqd", BrowserModel::File)));
        const QPoint at = table->visualRect(sample).center();
        // The event carries the point twice, in the viewport's coordinates to find the cell and in
        // the screen's to place the tip. Sending it directly avoids moving the mouse and waiting
        // for the hover delay.
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QString::fromStdString(longSample)),
                 qPrintable(QToolTip::text()));
    }
};

// The macro makes one QApplication for the process, which the slots share while each builds its
// own AppFixture.
QTEST_MAIN(BrowserTest)
#include "browser_test.moc"
