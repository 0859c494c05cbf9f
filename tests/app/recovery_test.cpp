// Recovery files in the program with windows: written during a run, removed
// by Save and by closing, and offered at the next start after the program
// ended without removing them (a crash or a kill).

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/host.h"
#include "record/recovery_store.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The recovery file of the active document, once every write is done.
std::string ActiveRecoveryFile(AppFixture& fixture) {
    fixture.App().Recovery().Flush();
    return fixture.App().Recovery().PathOf(*fixture.ActiveDoc());
}

// Runs averages one second apart in the active window until they are done;
// the recovery file is there from the first average on.
void Measure(AppFixture& fixture, int averages) {
    qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText(QString::number(averages));
    qobject_cast<QLineEdit*>(fixture.Control(IDC_REPETITION))->setText("1");
    QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.ActiveDoc()->m_nAveragesDone, 1, 5000);
    QVERIFY(fs::exists(ActiveRecoveryFile(fixture)));
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.ActiveView()->IsRunActive(), 10000);
    QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, averages);
}

// Measures, then ends the program as a crash would: its recovery file, which
// holds what Save would write, stays behind. (Ending the program normally
// closes the document, which removes the file; the test puts it back.)
void MeasureThenCrash(AppFixture& fixture, int averages, std::string& path, std::string& bytes) {
    Measure(fixture, averages);
    if (QTest::currentTestFailed()) {
        return;
    }
    path = ActiveRecoveryFile(fixture);
    QCOMPARE(fs::path(path).parent_path().string(), fixture.RecoveryFolder());
    std::string saved;
    QVERIFY(fixture.ActiveDoc()->StoreToMemory(saved));
    bytes = ReadFile(path);
    QVERIFY(bytes == saved);
    fixture.Stop();
    QVERIFY(!fs::exists(path));
    WriteFile(path, bytes);
    fixture.messages.clear();
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void aRunLeftByACrashIsRestoredAtTheNextStart() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(ActiveRecoveryFile(fixture).empty());
        std::string path;
        std::string written;
        MeasureThenCrash(fixture, 2, path, written);
        if (QTest::currentTestFailed()) {
            return;
        }

        fixture.messageAnswers = {IDYES};
        QVERIFY(fixture.Start());
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        const QString offer = QString::fromStdString(fixture.messages[0].text);
        QVERIFY2(offer.contains(QRegularExpression(
                     R"(^A measurement that was not saved was found \(\d{4}-\d\d-\d\d \d\d:\d\d, )"
                     R"(2 of 2 averages\)\. Restore it\?$)")),
                 qPrintable(offer));
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
        CWQDDoc* restored = fixture.ActiveDoc();
        QCOMPARE(restored->GetTitle(), std::string("WQD2"));
        QCOMPARE(restored->GetPathName(), std::string());
        QVERIFY(restored->IsModified());
        QCOMPARE(restored->m_nAveragesDone, 2);
        QCOMPARE(restored->m_nAverages, 2);
        std::string restoredBytes;
        QVERIFY(restored->StoreToMemory(restoredBytes));
        QVERIFY(restoredBytes == written);
        // The form shows the restored settings.
        QCOMPARE(qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->text(), QString("2"));

        // The file is the restored document's; closing it without saving removes it.
        const std::string owned = ActiveRecoveryFile(fixture);
        QVERIFY(fs::exists(owned));
        QVERIFY(!fs::exists(path));
        fixture.messageAnswers = {IDNO};
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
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
        QVERIFY(fixture.messages[0].text.ends_with(", 1 of 1 averages). Restore it?"));
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));
        QVERIFY(!fs::exists(path));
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
        fixture.fileAnswers = {fixture.TempPath("run.wqd")};
        fixture.Command(ID_FILE_SAVE);
        QVERIFY(fs::exists(fixture.TempPath("run.wqd")));
        QVERIFY(ActiveRecoveryFile(fixture).empty());
        QVERIFY(!fs::exists(path));
    }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
