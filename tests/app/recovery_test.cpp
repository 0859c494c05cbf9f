// Recovery files in the program with windows: written during a run, removed
// by Save and by closing, and offered at the next start after the program
// ended without removing them (a crash or a kill); several in one dialog;
// and the window's word, once, when they cannot be kept.

#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/atomic_file.h"
#include "framework/host.h"
#include "framework/qt/template_window_peer.h"
#include "record/record_ids.h"
#include "record/recovery_store.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary, so the bytes can be compared with a stored document; a file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// bytes can be read by others on return.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The recovery file of the active document, once every write is done.
std::string ActiveRecoveryFile(AppFixture& fixture) {
    // The path is asked for after the flush, so a caller may look at the disk at once. It is empty
    // for a document that has no recovery file.
    fixture.App().Recovery().Flush();
    return fixture.App().Recovery().PathOf(*fixture.ActiveDoc());
}

// Runs averages one second apart in the active window until they are done;
// duringRun is called after the first average.
void RunAverages(AppFixture& fixture, int averages, const std::function<void()>& duringRun) {
    // The checks in this helper leave only the helper when they fail, not the test that called it;
    // a caller that goes on to use the result has to ask QTest::currentTestFailed().
    qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText(QString::number(averages));
    qobject_cast<QLineEdit*>(fixture.Control(IDC_REPETITION))->setText("1");
    QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
    // The waiting macro keeps events running, which the run needs to report its averages. It looks
    // for exactly 1, which the second between averages leaves time to see.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.ActiveDoc()->m_nAveragesDone, 1, 5000);
    duringRun();
    // Ten seconds are enough for the one or two averages used here; a longer run at one a second
    // would need a longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.ActiveView()->IsRunActive(), 10000);
    QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, averages);
}

// The same, where the recovery file is there from the first average on.
void Measure(AppFixture& fixture, int averages) {
    // The file is looked for while later averages may still be due, so it is seen to be written
    // during the run and not merely at its end.
    RunAverages(fixture, averages,
                [&fixture] { QVERIFY(fs::exists(ActiveRecoveryFile(fixture))); });
}

// Measures, then ends the program as a crash would: its recovery file, which
// holds what Save would write, stays behind. (Ending the program normally
// closes the document, which removes the file; the test puts it back.)
void MeasureThenCrash(AppFixture& fixture, int averages, std::string& path, std::string& bytes) {
    Measure(fixture, averages);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Taken while the document is still open; Stop closes it, and the path could not be asked for
    // afterwards.
    path = ActiveRecoveryFile(fixture);
    QCOMPARE(fs::path(path).parent_path().string(), fixture.RecoveryFolder());
    std::string saved;
    // Stores the document in memory as Save would write it, to show that the recovery file holds
    // the same bytes, with nothing added or left out.
    QVERIFY(fixture.ActiveDoc()->StoreToMemory(saved));
    fixture.App().Recovery().Flush();
    bytes = ReadFile(path);
    QVERIFY(bytes == saved);
    fixture.Stop();
    // Makes sure that the normal end did remove the file, so the one found at the next start is
    // the copy written back below.
    QVERIFY(!fs::exists(path));
    WriteFile(path, bytes);
    // Leaves the list empty, so the offer at the next start is messages[0].
    fixture.messages.clear();
}

QString MessagePaneText(AppFixture& fixture) {
    return fixture.Main().statusBar()->findChild<QLabel*>("indicator0")->text();
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void aRunLeftByACrashIsRestoredAtTheNextStart() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // Before the first average there is nothing to recover, and so no file.
        QVERIFY(ActiveRecoveryFile(fixture).empty());
        std::string path;
        std::string written;
        MeasureThenCrash(fixture, 2, path, written);
        if (QTest::currentTestFailed()) {
            return;
        }

        // Set before Start, because the offer is made and answered while the program starts.
        fixture.messageAnswers = {IDYES};
        QVERIFY(fixture.Start());
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        const QString offer = QString::fromStdString(fixture.messages[0].text);
        // The time is matched by its shape alone, since it differs at each run; the rest of the
        // sentence is matched exactly, from its first to its last character.
        QVERIFY2(offer.contains(QRegularExpression(
                     R"(^A measurement that was not saved was found \(\d{4}-\d\d-\d\d \d\d:\d\d, )"
                     R"(2 of 2 averages\)\. Restore it\?$)")),
                 qPrintable(offer));
        // The program starts with an empty document of its own; the restored one is the second,
        // hence the title WQD2.
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        CWQDDoc* restored = fixture.ActiveDoc();
        QCOMPARE(restored->GetTitle(), std::string("WQD2"));
        // Without a path name and marked as modified, the restored document counts as never saved,
        // so closing it asks first.
        QCOMPARE(restored->GetPathName(), std::string());
        QVERIFY(restored->IsModified());
        QCOMPARE(restored->m_nAveragesDone, 2);
        QCOMPARE(restored->m_nAverages, 2);
        std::string restoredBytes;
        QVERIFY(restored->StoreToMemory(restoredBytes));
        // Storing it again gives the bytes of the left file, so nothing was lost on the way
        // through recovery.
        QVERIFY(restoredBytes == written);
        // The form shows the restored settings.
        QCOMPARE(qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->text(), QString("2"));

        // The file is the restored document's; closing it without saving removes it.
        const std::string owned = ActiveRecoveryFile(fixture);
        // The restored document keeps a recovery file under a new path, and the one left behind is
        // gone; a second crash would so leave one file and not two.
        QVERIFY(fs::exists(owned));
        QVERIFY(!fs::exists(path));
        // Answers the question whether to save with No; with no other way to keep the data, the
        // file must go as well.
        fixture.messageAnswers = {IDNO};
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
        // Lets the store finish its work before the disk is looked at.
        fixture.App().Recovery().Flush();
        QVERIFY(!fs::exists(owned));
    }

    void noRemovesTheLeftFile() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        std::string path;
        std::string written;
        MeasureThenCrash(fixture, 1, path, written);
        if (QTest::currentTestFailed()) {
            return;
        }

        fixture.messageAnswers = {IDNO};
        QVERIFY(fixture.Start());
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        // The time stands before this ending, so only the fixed part is compared.
        QVERIFY(fixture.messages[0].text.ends_with(", 1 of 1 averages). Restore it?"));
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
        QVERIFY(!fs::exists(path));
    }

    void severalLeftFilesAreOfferedInOneDialog() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        std::string firstPath;
        std::string first;
        MeasureThenCrash(fixture, 1, firstPath, first);
        if (QTest::currentTestFailed()) {
            return;
        }
        // A second left file, of another program that ended.
        const std::string second =
            fixture.RecoveryFolder() + "/" + RecoveryFileName(999999, 0, 0x5eedULL);
        // The same bytes under another name, so both lines in the dialog end alike.
        WriteFile(second, first);

        QStringList lines;
        WhenModalShows([&lines](QDialog& dialog) {
            // The boxes have consecutive IDs, one for each file, and start out ticked.
            for (int i = 0; i < 2; ++i) {
                auto* box =
                    dialog.findChild<QCheckBox*>(ControlObjectName(IDC_RECOVERY_FIRST_FILE + i));
                if (box) {
                    lines << box->text();
                    QVERIFY(box->isChecked());
                }
            }
            // Unticks the second file. OK then restores the ticked file and deletes the other.
            dialog.findChild<QCheckBox*>(ControlObjectName(IDC_RECOVERY_FIRST_FILE + 1))->click();
            dialog.findChild<QPushButton*>(ControlObjectName(IDOK))->click();
        });
        QVERIFY(fixture.Start());
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            QVERIFY2(line.endsWith(", 1 of 1 averages). Restore it?"), qPrintable(line));
        }
        // With several files the dialog takes the place of the message boxes, so none may appear
        // beside it.
        QVERIFY(fixture.messages.empty());
        // The first (older) one is restored, the other deleted.
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        // The restored file is gone from its old path too, as its document now keeps its own.
        QVERIFY(!fs::exists(firstPath));
        QVERIFY(!fs::exists(second));
    }

    void thousandsOfLeftFilesAreOfferedInADialogThatFitsTheScreen() {
        constexpr int kLeft = 3000;
        AppFixture fixture;
        const std::string folder = fixture.RecoveryFolder();
        fs::create_directories(folder);
        // Open to the owner alone, whatever the umask is; a folder that others may write is
        // refused and no offer would be made.
        QCOMPARE(::chmod(folder.c_str(), 0700), 0);
        std::string document;
        CWQDDoc blank;
        // One empty document serves as the content of all the files; they differ in name only.
        QVERIFY(blank.StoreToMemory(document));
        std::vector<std::string> left;
        for (int i = 0; i < kLeft; ++i) {
            // The index goes into the last argument, which gives each file a name of its own.
            left.push_back(folder + "/" + RecoveryFileName(999999, 0, 0x5eed0000ULL + i));
            WriteFile(left.back(), document);
        }
        QString outside = QStringLiteral("not shown");
        bool okInside = false;
        QString more;
        int listed = 0;
        WhenModalShows([&](QDialog& dialog) {
            outside = OutsideItsScreen(dialog);
            auto* ok = dialog.findChild<QPushButton*>(ControlObjectName(IDOK));
            okInside = dialog.rect().contains(ok->geometry());
            // Asks for all 3000 possible IDs, so a dialog that listed more than 20 files would be
            // noticed. The remaining 2980 share one box.
            for (int i = 0; i < kLeft; ++i) {
                listed += dialog.findChild<QCheckBox*>(
                              ControlObjectName(IDC_RECOVERY_FIRST_FILE + i)) != nullptr;
            }
            if (auto* rest = dialog.findChild<QCheckBox*>(ControlObjectName(IDC_RECOVERY_MORE))) {
                more = rest->text();
            }
            // Cancel neither restores nor deletes, so all the files must still be there and the
            // program has just its own document.
            dialog.findChild<QPushButton*>(ControlObjectName(IDCANCEL))->click();
        });
        QVERIFY(fixture.Start());
        QCOMPARE(listed, 20);
        QCOMPARE(more, QStringLiteral("and 2980 more. Restore them all?"));
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QVERIFY(okInside);
        // Cancel kept them all.
        QVERIFY(std::all_of(left.begin(), left.end(),
                            [](const std::string& path) { return fs::exists(path); }));
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
    }

    void aFolderOthersMayWriteIsRefusedOnceAtStart() {
        AppFixture fixture;
        fs::create_directories(fixture.RecoveryFolder());
        // Set with chmod, since the umask could take the write permission away from a folder as it
        // is created.
        QCOMPARE(::chmod(fixture.RecoveryFolder().c_str(), 0777), 0);
        QVERIFY(fixture.Start());
        // The same cause ends both the message box and the line in the status bar; only the words
        // before it differ.
        const std::string cause = "The folder " + fixture.RecoveryFolder() +
                                  " may be written by other users than its owner.";
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text,
                 "Measurements that are not saved cannot be recovered after a crash. " + cause);
        QCOMPARE(MessagePaneText(fixture),
                 QString::fromStdString("Unsaved measurements cannot be recovered: " + cause));
        // Calls RunAverages and not Measure, which would insist on a recovery file during the run.
        // Measuring itself must go on as usual.
        RunAverages(fixture, 1, [] {});
        QVERIFY(ActiveRecoveryFile(fixture).empty());
        QVERIFY(fs::is_empty(fixture.RecoveryFolder()));
        // Still the message from the start: the run adds no second one.
        QCOMPARE(fixture.messages.size(), std::size_t(1));
    }

    void aWriteThatFailsIsSaidOnce() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(fixture.messages.empty());
        // Makes the sync step of a file write fail as on a full disk, without needing one.
        InjectFileFaultForTesting(FileStep::Sync, 1, ENOSPC);
        RunAverages(fixture, 1, [] {});
        ClearFileFaultsForTesting();
        // Waits for the message, as it may reach the window only after the run has ended.
        QTRY_COMPARE(fixture.messages.size(), std::size_t(1));
        const std::string cause =
            "Cannot save file " + ActiveRecoveryFile(fixture) + ": No space left on device.";
        QCOMPARE(fixture.messages[0].text,
                 "Measurements that are not saved cannot be recovered after a crash. " + cause);
        QCOMPARE(MessagePaneText(fixture),
                 QString::fromStdString("Unsaved measurements cannot be recovered: " + cause));
        // A second failure of the same kind, for which the window must stay silent.
        InjectFileFaultForTesting(FileStep::Sync, 1, ENOSPC);
        RunAverages(fixture, 1, [] {});
        fixture.App().Recovery().Flush();
        ClearFileFaultsForTesting();
        // Gives a late message time to arrive. Without the wait the count could be compared before
        // a wrong second message had come.
        QTest::qWait(100);
        QCOMPARE(fixture.messages.size(), std::size_t(1));
    }

    void savingRemovesTheFile() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        Measure(fixture, 1);
        if (QTest::currentTestFailed()) {
            return;
        }
        const std::string path = ActiveRecoveryFile(fixture);
        QVERIFY(fs::exists(path));
        // The document has no name yet, so Save asks for one and gets this path.
        fixture.fileAnswers = {fixture.TempPath("run.wqd")};
        fixture.Command(ID_FILE_SAVE);
        QVERIFY(fs::exists(fixture.TempPath("run.wqd")));
        // The saved document has no recovery path any more, and the old file is gone from the
        // disk: the saved file now holds the data.
        QVERIFY(ActiveRecoveryFile(fixture).empty());
        QVERIFY(!fs::exists(path));
    }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
