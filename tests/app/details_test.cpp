// Measurement details in the program with windows: File > Save of a new
// document, File > Properties, and the measurement browser of File > Browse
// folder over a folder of documents, which opens, compares, exports and fits
// together the ones selected.

#include <sys/stat.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/browser/browser_model.h"
#include "app/browser/chart_preview.h"
#include "app/browser/measurement_browser.h"
#include "app/compare/compare_window.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/document.h"
#include "record/document_io.h"
#include "record/export_formats.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "tests/app/browser_fixture.h"
#include "tests/support/open_watch.h"
#include "view/form_ids.h"

namespace {

using namespace browsertest;

// Reads in binary so that the bytes come back unchanged, which the comparison of a file before and
// after a save depends on. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what path held, since an output stream truncates by default. The stream is a temporary,
// so it is flushed and closed before the function returns and the program can open the file
// straight away.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A label of the dialog whose text is text.
QLabel* LabelWithText(QWidget& dialog, const QString& text) {
    // Compares the whole text exactly, and text() gives the source with its tags, so a label set
    // to "<b>x</b>" is found by those characters and not by how it looks. The first match wins.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

}  // namespace

// Each test starts its own AppFixture, so no document or window carries over. Whatever is to
// answer a dialog or a file question is set up before the command that asks it, because a modal
// dialog holds that command until it is closed. Lambdas that run inside a dialog store what they
// see in locals, and the test checks them afterwards: a failing QVERIFY only returns from the
// function it stands in, which would be the lambda.
class DetailsTest : public QObject {
    Q_OBJECT

private slots:
    void aNewDocumentIsSavedAsItsRecordAlone() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("new.wqd");
        fixture.fileAnswers.push_back(path);
        fixture.Command(ID_FILE_SAVE);
        QVERIFY(fixture.messages.empty());
        // The size of the record and its data with nothing after them, the same 24653 bytes the
        // message about a short file counts up to. Details written behind the data would make the
        // file larger.
        QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(24653));
    }

    void propertiesShowTheDetailsAsTextAndTakeTheUsersWords() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // One average is enough: the run gives the document details to show, among them the
        // outcome "Completed" looked for below.
        fixture.Measure({{IDC_AVERAGES, "1"}});
        CWQDDoc* doc = fixture.ActiveDoc();
        QVERIFY(doc->m_details.run);
        doc->m_details.SetSeries("<b>bold?</b>", 2);
        // The measurement and the series name may have marked the document. Clearing the flag here
        // makes the later checks speak of the dialog alone.
        doc->SetModifiedFlag(false);

        // Cancel changes nothing.
        WhenModalShows([](QDialog& dialog) {
            // The field is really edited before the dialog is rejected, so the check afterwards
            // shows that typed words reach the document only through OK.
            dialog.findChild<QLineEdit*>(QStringLiteral("propertiesSample"))->setText("x");
            dialog.reject();
        });
        fixture.Command(ID_FILE_PROPERTIES);
        QCOMPARE(doc->m_details.sample, std::string());
        QVERIFY(!doc->IsModified());

        bool shownAsText = false;
        bool outcomeShown = false;
        QString tabInNotes;
        bool tabLeftNotes = false;
        WhenModalShows([&](QDialog& dialog) {
            // The series name and its step are joined into one text. Finding it is not enough: a
            // QLabel guesses the format by default and would show the name in bold, so the format
            // must be plain text as well.
            QLabel* series = LabelWithText(dialog, QStringLiteral("<b>bold?</b>, step 2"));
            shownAsText = series && series->textFormat() == Qt::PlainText;
            outcomeShown = LabelWithText(dialog, QStringLiteral("Completed")) != nullptr;
            dialog.findChild<QLineEdit*>(QStringLiteral("propertiesSample"))
                ->setText(QStringLiteral("leaf 3 \u2014 dark"));
            dialog.findChild<QLineEdit*>(QStringLiteral("propertiesOperator"))->setText("R. A.");
            auto* notes = dialog.findChild<QPlainTextEdit*>(QStringLiteral("propertiesNotes"));
            notes->setPlainText(QStringLiteral("line 1\nline 2"));
            // Tab goes on to the buttons; Ctrl+Tab types a tab.
            notes->setFocus();
            notes->moveCursor(QTextCursor::End);
            QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
            tabInNotes = notes->toPlainText();
            QTest::keyClick(notes, Qt::Key_Tab);
            // Both halves are needed: the focus must have moved on, and the text must still hold
            // just the one tab from Ctrl+Tab. The widgets are asked here, while the dialog exists.
            tabLeftNotes = !notes->hasFocus() && notes->toPlainText() == tabInNotes;
            dialog.accept();
        });
        fixture.Command(ID_FILE_PROPERTIES);
        QVERIFY(shownAsText);
        QVERIFY(outcomeShown);
        // The dash is one character in the dialog and the three bytes E2 80 94 in the document, so
        // the details hold UTF-8.
        QCOMPARE(doc->m_details.sample, std::string("leaf 3 \xE2\x80\x94 dark"));
        QCOMPARE(doc->m_details.operatorName, std::string("R. A."));
        QCOMPARE(tabInNotes, QStringLiteral("line 1\nline 2\t"));
        QVERIFY(tabLeftNotes);
        QCOMPARE(doc->m_details.notes, std::string("line 1\nline 2\t"));
        QVERIFY(doc->IsModified());
    }

    void propertiesSayWhenTheDetailsCouldNotBeReadAndAskBeforeReplacingThem() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("damaged.wqd");
        // Works on a copy, since the test appends to the file and later saves over it.
        QFile::copy(QString::fromUtf8(kExample), QString::fromStdString(path));
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::Append));
        // The text lands behind a complete record, so the measurement itself still reads. The
        // marker announces details, but what follows it is ordinary words, which the question
        // below reports as details longer than 1 MiB.
        file.write("WQDDETL1 and then nothing that fits");
        file.close();
        // Taken after close, when the appended bytes have left QFile's buffer. It includes the
        // unreadable tail, which a later save has to write back.
        const std::string before = ReadFile(path);
        QVERIFY(fixture.App().OpenDocumentFile(path));
        // Opening says nothing about the details; the problem is told in Properties.
        QVERIFY(fixture.messages.empty());
        CWQDDoc* doc = fixture.ActiveDoc();
        QString problem;
        WhenModalShows([&](QDialog& dialog) {
            // The label is looked up with a check so that its absence leaves problem empty and
            // fails the comparison below with a readable message.
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("propertiesProblem"))) {
                problem = label->text();
            }
            dialog.reject();
        });
        fixture.Command(ID_FILE_PROPERTIES);
        QVERIFY2(problem.startsWith("The measurement details could not be read: "),
                 qPrintable(problem));
        // OK without a change asks nothing and changes nothing.
        WhenModalShows([](QDialog& dialog) { dialog.accept(); });
        fixture.Command(ID_FILE_PROPERTIES);
        QVERIFY(fixture.messages.empty());
        QVERIFY(!doc->IsModified());
        // The problem stays recorded after an OK without changes. It is what makes the next OK,
        // with notes entered, ask first.
        QVERIFY(!doc->m_strDetailsProblem.empty());
        // Shared by the two answers that follow: it enters notes and accepts, and only the reply
        // to the question differs.
        const auto enterNotes = [](QDialog& dialog) {
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("propertiesNotes"))
                ->setPlainText(QStringLiteral("checked"));
            dialog.accept();
        };

        // No: back to the dialog (cancelled here), and the document keeps
        // the bytes it could not read.
        fixture.messageAnswers = {IDNO};
        // The inner handler has to be in place before enterNotes accepts. Accepting asks the
        // question, No brings the dialog back, and that second showing is what the inner handler
        // cancels; without it the dialog would wait for an answer that never comes.
        WhenModalShows([&](QDialog& dialog) {
            WhenModalShows([](QDialog& again) { again.reject(); });
            enterNotes(dialog);
        });
        fixture.Command(ID_FILE_PROPERTIES);
        // Messages add up over the test: one after No, two after Yes. The earlier OK without a
        // change added none.
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QVERIFY2(fixture.messages[0].text.starts_with(
                     "The measurement details could not be read: the measurement details are "
                     "longer than 1 MiB"),
                 fixture.messages[0].text.c_str());
        QVERIFY(
            fixture.messages[0].text.ends_with("Replace them with new details that hold the "
                                               "sample, the operator and the notes? What the "
                                               "file holds after the data is then lost."));
        QCOMPARE(fixture.messages[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
        QVERIFY(!doc->IsModified());
        // Saves over the same path while the problem is still pending. The file must come out byte
        // for byte as before, with the tail that could not be read.
        QVERIFY(doc->OnSaveDocument(path));
        QVERIFY(ReadFile(path) == before);

        // Yes: new details with the words.
        fixture.messageAnswers = {IDYES};
        // One handler is enough here, because Yes lets the dialog close instead of bringing it
        // back.
        WhenModalShows(enterNotes);
        fixture.Command(ID_FILE_PROPERTIES);
        QCOMPARE(fixture.messages.size(), std::size_t(2));
        QVERIFY(doc->IsModified());
        // The replaced details are whole again, so the recorded problem goes and with it the bytes
        // that had been kept.
        QVERIFY(doc->m_strDetailsProblem.empty());
        QCOMPARE(doc->m_details.notes, std::string("checked"));
    }

    void aShortDocumentIsNamedShortInPropertiesAndTheBrowser() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("short");
        std::filesystem::create_directories(folder);
        const std::string whole = ReadFile(kExample);
        // The first 10000 of 24653 bytes: the cut falls inside the data, after the settings, so
        // the document opens with its settings and only part of its curve.
        WriteFile(folder / "short.wqd", whole.substr(0, 10000));
        const QString problem =
            QStringLiteral("the file ends inside the data: 10000 of 24653 bytes");

        QVERIFY(fixture.App().OpenDocumentFile(folder / "short.wqd"));
        QVERIFY(fixture.messages.empty());  // opened without a message
        QString said;
        WhenModalShows([&](QDialog& dialog) {
            // A label of its own, apart from propertiesProblem, which speaks of the details. The
            // dialog words the browser's text as a sentence, with a capital and a full stop.
            if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("propertiesFileProblem"))) {
                said = label->text();
            }
            dialog.reject();
        });
        fixture.Command(ID_FILE_PROPERTIES);
        QCOMPARE(said, QStringLiteral("The file ends inside the data: 10000 of 24653 bytes."));

        // The browser: the message in its column, the settings as they are;
        // and a device or a FIFO in the folder is never opened.
        testsupport::SpareTerminal terminal;
        // The link's name ends in .wqd like a document's, but it leads to a terminal device. The
        // browser has to look at what the name leads to before it opens it.
        std::filesystem::create_symlink(terminal.Path(), folder / "tty.wqd");
        // Opening a FIFO to read normally waits until something opens it to write, so a browser
        // that tried would hang here.
        QCOMPARE(::mkfifo((folder / "fifo.wqd").c_str(), 0600), 0);
        // Both watches start before the folder is browsed, as an open that came earlier would go
        // unnoticed.
        testsupport::OpenWatch ttyOpened(terminal.Path());
        testsupport::OpenWatch fifoOpened(folder / "fifo.wqd");
        fixture.fileAnswers.push_back(folder.string());
        fixture.Command(ID_FILE_BROWSE_FOLDER);
        MeasurementBrowser* browser = Browser(fixture);
        QVERIFY(browser);
        // The rows may still be arriving when the command has returned, so the test waits for the
        // listing to end before it reads columns.
        QTRY_VERIFY_WITH_TIMEOUT(!browser->IsListing(), kListedWithin);
        // Name order puts the short document in row 1, between the FIFO in row 0 and the terminal
        // in row 2. The row numbers below rest on this.
        QCOMPARE(Column(*browser, 0), (QStringList{"fifo.wqd", "short.wqd", "tty.wqd"}));
        QCOMPARE(Column(*browser, 1).at(1), problem);
        QCOMPARE(Column(*browser, 4).at(1), QStringLiteral("4/4"));
        // The tool tip is rich text that keeps its spaces and line breaks, with the same message
        // inside as the cell.
        QCOMPARE(
            Table(*browser)->model()->index(1, 1).data(Qt::ToolTipRole).toString(),
            QStringLiteral("<p style='white-space:pre-wrap'>") + problem + QStringLiteral("</p>"));
        for (int row : {0, 2}) {
            QVERIFY2(Column(*browser, 1).at(row).endsWith(": not a regular file."),
                     qPrintable(Column(*browser, 1).at(row)));
        }
        QVERIFY(!ttyOpened.Opened());
        QVERIFY(!fifoOpened.Opened());
    }

    void theBrowserListsSortsFiltersPreviewsOpensAndFollowsTheFolder() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::filesystem::path folder = fixture.TempPath("measurements");
        std::filesystem::create_directories(folder / "older");
        // The dates run against the names: b is the latest with the 15th, then a with the 14th and
        // c with the 13th. Sorting by date therefore gives an order that sorting by name could
        // not.
        WriteDocument(folder / "a.wqd", "leaf 1", "light-adapted", "2026-12-14T09:00:00Z");
        WriteDocument(folder / "b.wqd", "leaf 2", "dark-adapted, Tuesday", "2026-12-15T09:00:00Z");
        WriteDocument(folder / "c.wqd", "leaf 3", "<i>not italic</i>", "2026-12-13T09:00:00Z");
        QFile::copy(QString::fromUtf8(kExample), QString::fromStdString(folder / "older/d.wqd"));
        // Opening for writing creates the file with no bytes in it, and the temporary closes it at
        // the end of the statement.
        QFile(QString::fromStdString(folder / "empty.wqd")).open(QIODevice::WriteOnly);

        fixture.fileAnswers.push_back(folder.string());
        fixture.Command(ID_FILE_BROWSE_FOLDER);
        MeasurementBrowser* browser = Browser(fixture);
        QVERIFY(browser && browser->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!browser->IsListing(), kListedWithin);
        // The document in the folder "older" is not listed yet, because the subfolders are off
        // until the box is ticked below.
        QCOMPARE(Column(*browser, 0), (QStringList{"a.wqd", "b.wqd", "c.wqd", "empty.wqd"}));
        // A file that cannot be read is listed with why.
        QCOMPARE(Column(*browser, 1).at(3), QStringLiteral("The file is empty."));
        QCOMPARE(Column(*browser, 2), (QStringList{"leaf 1", "leaf 2", "leaf 3", ""}));
        // Notes that look like markup show as written, in the table and its tool tip.
        const QModelIndex notes = Table(*browser)->model()->index(2, BrowserModel::Notes);
        // Row 2 is c.wqd in the order just checked, so this index has to be used before the table
        // is sorted. The tool tip is rich text and needs the angle brackets escaped; the cell
        // shows them as they are.
        QCOMPARE(notes.data().toString(), QStringLiteral("<i>not italic</i>"));
        QVERIFY(notes.data(Qt::ToolTipRole).toString().contains("&lt;i&gt;not italic&lt;/i&gt;"));

        // Sorted by the moment measured, latest first.
        Table(*browser)->sortByColumn(1, Qt::DescendingOrder);
        // The empty file has no moment measured and goes last when the latest come first.
        QCOMPARE(Column(*browser, 0), (QStringList{"b.wqd", "a.wqd", "c.wqd", "empty.wqd"}));
        // Filtered by notes, sample or file name, in any case.
        auto* filter = browser->findChild<QLineEdit*>(QStringLiteral("browserFilter"));
        // Each filter finds its row through another column: "tuesday" through the notes of b,
        // "LEAF 3" through the sample of c and "empty" through a file name.
        filter->setText("tuesday");
        QCOMPARE(Column(*browser, 0), QStringList{"b.wqd"});
        filter->setText("LEAF 3");
        QCOMPARE(Column(*browser, 0), QStringList{"c.wqd"});
        filter->setText("empty");
        QCOMPARE(Column(*browser, 0), QStringList{"empty.wqd"});
        filter->clear();
        // With the subfolders.
        browser->findChild<QCheckBox*>(QStringLiteral("browserSubfolders"))->setChecked(true);
        // Five rows are the four from before and the one in the subfolder. The count is asked
        // together with IsListing, which could still be false before the new listing has begun.
        QTRY_VERIFY_WITH_TIMEOUT(!browser->IsListing() && Column(*browser, 0).size() == 5,
                                 kListedWithin);
        QVERIFY(Column(*browser, 0).contains("older/d.wqd"));

        // The selected document is previewed with the chart.
        SelectRows(*browser, {"a.wqd"});
        auto* preview = browser->findChild<ChartPreview*>(QStringLiteral("browserPreview"));
        QVERIFY(preview->Document());
        QCOMPARE(preview->Path(), (folder / "a.wqd").string());
        // Kept for two comparisons: the preview without a document must differ from it, and the
        // same document selected again must give exactly the same picture.
        const QImage picture = preview->grab().toImage();
        // Without a selection the preview shows no document, and the
        // document's picture comes back with it.
        SelectRows(*browser, {});
        QVERIFY(!preview->Document());
        const QImage nothing = preview->grab().toImage();
        QVERIFY(nothing != picture);
        SelectRows(*browser, {"a.wqd"});
        QCOMPARE(preview->grab().toImage(), picture);

        // A document that appears is added.
        WriteDocument(folder / "e.wqd", "leaf 5", "", "2026-12-16T09:00:00Z");
        // Nothing tells the browser to list again after the file is written. It has to notice the
        // change in the folder by itself, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(Column(*browser, 0).contains("e.wqd"), kListedWithin);

        // Compare overlays the selected ones in the compare window.
        SelectRows(*browser, {"a.wqd", "b.wqd"});
        QTest::mouseClick(browser->findChild<QPushButton*>(QStringLiteral("browserCompare")),
                          Qt::LeftButton);
        auto* compare = fixture.Main().findChild<CompareWindow*>(QStringLiteral("compareWindow"));
        QVERIFY(compare && compare->isVisible());
        QStringList compared;
        // Looks only for the two selected names, so other entries in the window do not matter.
        for (const auto& entry : compare->Documents().Entries()) {
            compared << QString::fromStdString(entry.name);
        }
        QVERIFY2(compared.contains("a.wqd") && compared.contains("b.wqd"),
                 qPrintable(compared.join(", ")));

        // Fit together fits two or more selected ones at once.
        auto* fitTogether = browser->findChild<QPushButton*>(QStringLiteral("browserFitTogether"));
        QVERIFY(fitTogether->isEnabled());
        QTest::mouseClick(fitTogether, Qt::LeftButton);
        auto* fit = browser->findChild<QDialog*>(QStringLiteral("globalFit"));
        QVERIFY(fit && fit->isVisible());
        fit->findChild<QSpinBox*>(QStringLiteral("fitComponents"))->setValue(2);
        // The table is read right after this click, so the fit must be finished when the click
        // returns.
        QTest::mouseClick(fit->findChild<QPushButton*>(QStringLiteral("fitRun")), Qt::LeftButton);
        auto* fitted = fit->findChild<QTableWidget*>(QStringLiteral("fitTable"));
        QStringList parameters;
        for (int row = 0; row < fitted->rowCount(); ++row) {
            parameters << fitted->item(row, 0)->text();
        }
        // The offset c appears once for each document with the file's name in brackets, so every
        // curve keeps its own c in the common fit.
        QVERIFY2(parameters.contains("c [a.wqd]") && parameters.contains("c [b.wqd]"),
                 qPrintable(parameters.join(", ")));
        fit->close();
        SelectRows(*browser, {"a.wqd"});
        QVERIFY(!fitTogether->isEnabled());
        SelectRows(*browser, {"a.wqd", "b.wqd"});

        // Export writes the data of each into the chosen folder, as CSV or JSON.
        const std::filesystem::path exported = fixture.TempPath("exported");
        std::filesystem::create_directories(exported);
        const struct {
            const char* button;
            DataFormat format;
            const char* extension;
        } exports[] = {{"browserExportCsv", DataFormat::Csv, ".csv"},
                       {"browserExportJson", DataFormat::Json, ".json"}};
        for (const auto& e : exports) {
            // Each export asks for its folder once, so each turn of the loop queues one answer.
            fixture.fileAnswers.push_back(exported.string());
            QTest::mouseClick(browser->findChild<QPushButton*>(QString::fromUtf8(e.button)),
                              Qt::LeftButton);
            QVERIFY(fixture.messages.empty());
            for (const char* name : {"a", "b"}) {
                std::string error;
                // The expected text is made from the source document read afresh, so the exported
                // file is compared with what the formatter gives and not with text fixed in the
                // test.
                const auto doc = ReadDocumentQuietly(folder / (std::string(name) + ".wqd"), error);
                QVERIFY2(doc, error.c_str());
                QFile written(QString::fromStdString(exported / (name + std::string(e.extension))));
                QVERIFY(written.open(QIODevice::ReadOnly));
                QCOMPARE(written.readAll().toStdString(), FormattedExport(*doc, e.format));
            }
        }

        // Enter opens the selected document.
        SelectRows(*browser, {"b.wqd"});
        QTest::keyClick(Table(*browser), Qt::Key_Return);
        QCOMPARE(fixture.ActiveDoc()->GetPathName(), (folder / "b.wqd").string());
        QCOMPARE(fixture.ActiveDoc()->m_details.sample, std::string("leaf 2"));
        // So does a double click.
        SelectRows(*browser, {"a.wqd"});
        QTableView* table = Table(*browser);
        // visualRect answers in the viewport's coordinates, which is why the clicks below go to
        // the viewport and not to the table.
        const QPoint onRow = table->visualRect(table->currentIndex()).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow);
        // The document opened with Enter was b, so a path ending in a.wqd can only come from the
        // double click.
        QCOMPARE(fixture.ActiveDoc()->GetPathName(), (folder / "a.wqd").string());
    }
};

// Supplies main with a QApplication and runs the private slots in order. The moc output is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DetailsTest)
#include "details_test.moc"
