// Documents in the shell: the save prompt on Close and Exit, Save As, the
// recent-file list in the menu and the profile, and a document named on the
// command line.

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/recent_file_list.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/host.h"
#include "framework/profile.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

// Reads the entry from the stored profile, not from the menu. Numbers start at 1, and an entry
// that does not exist gives an empty string.
std::string RecentFile(AppFixture& fixture, int number) {
    return fixture.App().Profile().GetProfileString("Recent File List",
                                                    "File" + std::to_string(number), "");
}

// Saves the active document under path through Save As.
void SaveActiveAs(AppFixture& fixture, const std::string& path) {
    // The answer must be in the queue before the command, which opens the file dialog and takes
    // the path from there.
    fixture.fileAnswers.push_back(path);
    fixture.Command(ID_FILE_SAVE_AS);
}

}  // namespace

// Messages add up over a whole test, so the counts checked below include the boxes of all earlier
// steps in the same test.
class DocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void closeAsksToSaveAModifiedDocument() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.ActiveDoc()->SetModifiedFlag(true);

        fixture.messageAnswers = {IDCANCEL};
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text, std::string("Save changes to WQD1?"));
        // MB_TYPEMASK keeps only the bits for the set of buttons, so an icon or a default button
        // in the type does not disturb the comparison.
        QCOMPARE(fixture.messages[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));

        // Yes, then cancelling the file dialog, keeps the document too.
        fixture.messageAnswers = {IDYES};
        // No path is queued, so the file dialog that follows the Yes is cancelled. An unfinished
        // save must stop the close, or the changes would be lost.
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));

        // Closing the window is the same question.
        fixture.messageAnswers = {IDNO};
        fixture.ActiveFrame()->close();
        // One question for each of the three attempts: Cancel, Yes and No. Only the last one lets
        // the document go.
        QCOMPARE(fixture.messages.size(), std::size_t(3));
        QVERIFY(fixture.App().Documents().empty());
        QCOMPARE(fixture.Main().CurrentMenuId(), 128);
    }

    void unmodifiedDocumentClosesWithoutAsking() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Command(ID_WINDOW_NEW);
        // The document has two windows here. Closing one of them leaves it open in the other, and
        // the later Close ends the document itself.
        fixture.ActiveFrame()->close();
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
        fixture.Command(ID_FILE_CLOSE);
        QVERIFY(fixture.messages.empty());
        QVERIFY(fixture.App().Documents().empty());
    }

    void exitSavesAfterYesAndRemembersTheFile() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.ActiveDoc()->m_nActinicAmplitude = 777;
        // The field above is written directly, so the test raises the modified flag itself; an
        // unmodified document closes without a question and would not be saved.
        fixture.ActiveDoc()->SetModifiedFlag(true);
        const std::string path = fixture.TempPath("kept");  // the dialog adds ".wqd"
        fixture.messageAnswers = {IDYES};
        fixture.fileAnswers = {path};
        fixture.Command(ID_APP_EXIT);

        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.fileDialogFilters.size(), std::size_t(1));
        QCOMPARE(fixture.fileDialogFilters[0],
                 std::string("WQD files (*.wqd)|*.wqd|All Files (*.*)|*.*||"));
        QVERIFY(QFile::exists(QString::fromStdString(path + ".wqd")));
        // The application object lives on until Stop(), so its documents, main window and profile
        // can still be examined after Exit.
        QVERIFY(fixture.App().Documents().empty());
        QVERIFY(!fixture.Main().isVisible());
        QCOMPARE(RecentFile(fixture, 1), path + ".wqd");

        // The next start lists it, and opening it brings the saved values back.
        fixture.Stop();
        QVERIFY(fixture.Start());
        // The entry shows a mnemonic digit and the shortened path. The expected text is built with
        // the same AbbreviatePath call, because the length of the temporary folder's path differs
        // between machines.
        QCOMPARE(fixture.Action(ID_FILE_MRU_FILE1)->text().toStdString(),
                 "&1 " + AbbreviatePath(path + ".wqd", 30));
        fixture.Command(ID_FILE_MRU_FILE1);
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("kept.wqd"));
        QCOMPARE(fixture.ActiveDoc()->m_nActinicAmplitude, 777);
    }

    void exitCancelledKeepsEverything() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.ActiveDoc()->SetModifiedFlag(true);
        fixture.messageAnswers = {IDCANCEL};
        fixture.Command(ID_APP_EXIT);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
        QVERIFY(fixture.Main().isVisible());
    }

    void recentFileListKeepsFourNewestFirst() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        std::vector<std::string> paths;
        for (int i = 1; i <= 5; ++i) {
            paths.push_back(fixture.TempPath("doc" + std::to_string(i) + ".wqd"));
            // Each Save As puts its path at the top. After five saves the list holds doc5, doc4,
            // doc3 and doc2, and doc1 has dropped off the end.
            SaveActiveAs(fixture, paths.back());
        }
        // The vector counts from 0 and the profile from 1: paths[4] is doc5, the newest, and
        // paths[1] is doc2, the oldest one kept.
        QCOMPARE(RecentFile(fixture, 1), paths[4]);
        QCOMPARE(RecentFile(fixture, 4), paths[1]);
        for (int i = 0; i < 4; ++i) {
            // The commands of the entries have consecutive ids, so the entry at position i is the
            // first id plus i.
            QAction* action = fixture.Action(ID_FILE_MRU_FILE1 + i);
            QVERIFY(action->isVisible());
            QVERIFY(action->isEnabled());
            QVERIFY(action->text().startsWith(QString("&%1 ").arg(i + 1)));
        }
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("doc5.wqd"));

        // Opening an entry moves it to the top; one that is gone leaves the list.
        fixture.Command(ID_FILE_CLOSE);
        // Opens the fourth entry, doc2. The order becomes doc2, doc5, doc4, doc3, which puts doc5
        // second for the next step.
        fixture.Command(ID_FILE_MRU_FILE1 + 3);
        QCOMPARE(RecentFile(fixture, 1), paths[1]);
        QFile::remove(QString::fromStdString(paths[4]));
        // The second entry is doc5, whose file was just deleted. The failed open shows one message
        // and drops the entry, leaving doc2, doc4 and doc3, so File2 is paths[3] and File4 is
        // empty.
        fixture.Command(ID_FILE_MRU_FILE1 + 1);
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(RecentFile(fixture, 2), paths[3]);
        QCOMPARE(RecentFile(fixture, 4), std::string());
        QVERIFY(!fixture.Action(ID_FILE_MRU_FILE1 + 3)->isVisible());
    }

    void openingAnOpenDocumentActivatesItsWindow() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("same.wqd");
        SaveActiveAs(fixture, path);
        // Makes another document active, so the title checked at the end shows that opening the
        // file brought the first window back to the front.
        fixture.Command(ID_FILE_NEW);
        fixture.fileAnswers = {path};
        fixture.Command(ID_FILE_OPEN);
        // Two documents, not three: the path is already open and must not be read into a second
        // copy.
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("same.wqd"));
    }

    void commandLineOpensTheNamedDocument() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("started.wqd");
        fixture.ActiveDoc()->m_nPulses = 42;
        SaveActiveAs(fixture, path);
        fixture.Stop();

        QVERIFY(fixture.Start({"wqd", QString::fromStdString(path)}));
        // A single window: the named document takes the place of the empty one that a start
        // without arguments shows.
        QCOMPARE(fixture.Main().ChildFrames().size(), std::size_t(1));
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("started.wqd"));
        QCOMPARE(fixture.ActiveDoc()->m_nPulses, 42);
        QVERIFY(fixture.messages.empty());
    }

    void commandLineLoadsASettingsFileIntoANewDocument() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("started.wqs");
        fixture.ActiveDoc()->m_nPulses = 42;
        QVERIFY(fixture.ActiveDoc()->SaveSettingsFile(path));
        fixture.Stop();

        QVERIFY(fixture.Start({"wqd", QString::fromStdString(path)}));
        QCOMPARE(fixture.Main().ChildFrames().size(), std::size_t(1));
        // The settings fill a new document, which keeps its default name. It does not take the
        // name of the settings file, as a document opened from a file would.
        QCOMPARE(fixture.ActiveFrame()->windowTitle(), QString("WQD1"));
        QCOMPARE(fixture.ActiveDoc()->m_nPulses, 42);
        // The view has its own copy of the value for the form, so the loaded settings have to
        // reach the view as well as the document.
        QCOMPARE(fixture.ActiveView()->m_nPulses, 42);
        QVERIFY(fixture.messages.empty());
    }

    void commandLineFileThatCannotBeOpenedEndsTheStartUp() {
        struct Case {
            const char* name;
            QByteArray content;  // empty: the file does not exist
            std::string message;
        };
        // The message is only a part of the expected text; for the missing files it is just the
        // file name, which the box has to mention.
        const Case cases[] = {
            {"settings.wqd", QByteArray("\x71\x78\xAD\x61", 4) + QByteArray(73, '\0'),
             "Failed to open document."},
            {"short.wqd", QByteArray("\x71\x78\xAD\x41", 4) + QByteArray(46, '\0'),
             "Unexpected file format."},
            {"missing.wqd", QByteArray(), "missing.wqd"},
            {"missing.wqs", QByteArray(), "missing.wqs"},
            {"text.wqs", QByteArray("not a settings file"), "Incompatible file format."},
        };
        for (const Case& c : cases) {
            // A fresh fixture for each case, so the message count starts at zero and the file is
            // written to the folder of that fixture.
            AppFixture fixture;
            const std::string path = fixture.TempPath(c.name);
            if (!c.content.isEmpty()) {
                QFile file(QString::fromStdString(path));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(c.content);
            }
            QVERIFY(!fixture.Start({"wqd", QString::fromStdString(path)}));
            // Checked before the text is read, since messages[0] exists only when a box was shown.
            QCOMPARE(fixture.messages.size(), std::size_t(1));
            QVERIFY2(fixture.messages[0].text.find(c.message) != std::string::npos,
                     fixture.messages[0].text.c_str());
            QVERIFY(!fixture.Main().isVisible());
        }
    }
};

QTEST_MAIN(DocumentsTest)
#include "documents_test.moc"
