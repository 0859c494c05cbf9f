// Measurement › Series… in the program with windows, on the simulated
// instrument: a three-step plan loaded, started and measured with its
// progress, its steps in measurement windows and three points in the summary
// chart, then its steps fitted together; Stop from the Measurement menu
// during a step; and the start-up offer to resume a series that a program
// which ended left unfinished.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/series/series_window.h"
#include "app/wqd.h"
#include "framework/document.h"
#include "framework/host.h"
#include "series/interrupted_series.h"
#include "series/plan_json.h"
#include "series/series_folder.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr int kSeriesDoneMs = 30000;

// A plan of three steps of averages a given number of seconds apart.
std::string WritePlan(AppFixture& fixture, int averages, int repetition) {
    const std::string path = fixture.TempPath("light.wqdseries");
    std::ofstream(path) << R"({"name": "light", "readouts_us": [100],
        "settings": {"m_nAverages": )"
                        << averages << R"(, "m_nRepetition": )" << repetition << R"(},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                              "count": 3}}]})";
    return path;
}

template <class T>
T* Find(SeriesWindow& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

// Opens the series window on the plan, with the folder, and presses Start.
SeriesWindow& StartSeries(AppFixture& fixture, const std::string& plan, const std::string& folder) {
    fixture.Command(ID_MEASUREMENT_SERIES);
    SeriesWindow& window = *fixture.Main().Series();
    window.LoadPlan(plan);
    Find<QLineEdit>(window, "seriesFolder")->setText(QString::fromStdString(folder));
    QTest::mouseClick(Find<QPushButton>(window, "seriesStart"), Qt::LeftButton);
    return window;
}

// The markers (series-PID-N.json) in the user's series marker folder: none
// once every series the program ran has ended, this process's own included.
QStringList MarkerFiles() {
    QStringList names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(DefaultSeriesMarkerFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("series-") && name.ends_with(".json")) {
            names << QString::fromStdString(name);
        }
    }
    return names;
}

}  // namespace

class SeriesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { std::filesystem::remove_all(DefaultSeriesMarkerFolder()); }

    void aThreeStepPlanRunsWithItsProgressAndItsSummaryChart() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string folder = fixture.TempPath("light");
        SeriesWindow& window = StartSeries(fixture, WritePlan(fixture, 2, 1), folder);
        QVERIFY(window.IsActive());
        QCOMPARE(Find<QLabel>(window, "seriesStatement")->text(),
                 QString("3 steps, 6 averages, about 6 s"));
        QVERIFY(!Find<QPushButton>(window, "seriesFitTogether")->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(window.ProgressText().startsWith("Step 1 of 3 · average "), 5000);
        // One instrument: Start is greyed in the measurement windows.
        fixture.Main().UpdateCommandUI();
        QVERIFY(!fixture.Control(IDC_START)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(window.ProgressText().startsWith("Step 2 of 3 · average "),
                                 kSeriesDoneMs);
        // The step being measured shows in its own measurement window.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.ActiveDoc()->GetTitle(), std::string("light-002.wqd"),
                                  5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), kSeriesDoneMs);

        QCOMPARE(window.ProgressText(),
                 QString::fromStdString("Series complete: 3 steps in " + folder + "."));
        QVERIFY(fixture.messages.empty());
        const SeriesChartData chart = window.ChartData();
        QCOMPARE(chart.PointCount(), std::size_t(3));
        QCOMPARE(chart.xTitle, std::string("m_nActinicAmplitude"));
        QCOMPARE(chart.curves.at(0).x, (std::vector<double>{100, 200, 300}));
        QCOMPARE(Find<QTableWidget>(window, "seriesCompleted")->rowCount(), 3);
        for (const char* name : {"light-001.wqd", "light-002.wqd", "light-003.wqd"}) {
            QVERIFY(ReadStepDocument(PathInFolder(folder, name)));
        }
        // The measured steps fitted together, each by its file's name.
        auto* fitTogether = Find<QPushButton>(window, "seriesFitTogether");
        QVERIFY(fitTogether->isEnabled());
        QTest::mouseClick(fitTogether, Qt::LeftButton);
        auto* dialog = Find<QDialog>(window, "globalFit");
        QVERIFY(dialog && dialog->isVisible());
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("fitMessage"));
        QCOMPARE(message->text(), QStringLiteral("Press Fit to fit these 3 documents together."));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitRun")),
                          Qt::LeftButton);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("fitTable"));
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row) {
            names << table->item(row, 0)->text();
        }
        QVERIFY2(names.contains("c [light-001.wqd]") && names.contains("c [light-003.wqd]"),
                 qPrintable(message->text() + " " + names.join(", ")));
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Control(IDC_START)->isEnabled());
        QCOMPARE(MarkerFiles(), QStringList());
    }

    void aFitOfTheStepsTogetherIsLoadedAndSavedWithThePlan() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("together.wqdseries");
        std::ofstream(path) << R"({"name": "light", "fit": {"components": 2, "together": true},
            "steps": [{}]})";
        fixture.Command(ID_MEASUREMENT_SERIES);
        SeriesWindow& window = *fixture.Main().Series();
        window.LoadPlan(path);
        auto* shared = Find<QCheckBox>(window, "seriesFitShared");
        QVERIFY(shared->isChecked());
        const std::string saved = fixture.TempPath("saved.wqdseries");
        window.SavePlan(saved);
        QVERIFY(ReadSeriesPlan(ReadWholeFile(saved).value_or("")).plan.fit->together);
        shared->setChecked(false);
        window.SavePlan(saved);
        QVERIFY(!ReadSeriesPlan(ReadWholeFile(saved).value_or("")).plan.fit->together);
    }

    void stopFromTheMeasurementMenuKeepsTheAveragesDone() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string folder = fixture.TempPath("slow");
        SeriesWindow& window = StartSeries(fixture, WritePlan(fixture, 3, 3), folder);
        QTRY_VERIFY_WITH_TIMEOUT(window.ProgressText().contains("· next in "), 10000);
        QVERIFY(Find<QPushButton>(window, "seriesStop")->isEnabled());
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_MEASUREMENT_STOP)->isEnabled());

        QElapsedTimer stopping;
        stopping.start();
        fixture.Command(ID_MEASUREMENT_STOP);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), 2000);
        qInfo("stopped in the pause after %lld ms", stopping.elapsed());
        QCOMPARE(window.ProgressText(),
                 QString("Series stopped after 0 of 3 steps and 1 of 3 averages of step 1."));
        QVERIFY(fixture.messages.empty());
        QCOMPARE(window.ChartData().PointCount(), std::size_t(1));
        const auto doc = ReadStepDocument(PathInFolder(folder, "light-001.wqd"));
        QVERIFY(doc);
        QCOMPARE(doc->m_nAveragesDone, 1);
    }

    void theStartOffersToResumeAnInterruptedSeries() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string folder = fixture.TempPath("again");
        SeriesWindow& first = StartSeries(fixture, WritePlan(fixture, 1, 1), folder);
        QTRY_VERIFY_WITH_TIMEOUT(!first.IsActive(), kSeriesDoneMs);
        fixture.Stop();

        // As a program killed in step 3 leaves it: the step missing, the
        // note of the running series left behind by a process that is gone.
        std::filesystem::remove(PathInFolder(folder, "light-003.wqd"));
        const std::string step1 = PathInFolder(folder, "light-001.wqd");
        const auto step1Time = std::filesystem::last_write_time(step1);
        std::filesystem::create_directories(DefaultSeriesMarkerFolder());
        std::ofstream(DefaultSeriesMarkerFolder() + "/series-999999-1.json")
            << "{\"folder\": \"" << folder << "\"}\n";

        fixture.messageAnswers = {IDYES};
        QVERIFY(fixture.Start());
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text,
                 "A series was interrupted at step 3 of 3 (light in " + folder + "). Resume it?");
        SeriesWindow* window = fixture.Main().Series();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsActive(), kSeriesDoneMs);
        QVERIFY(ReadStepDocument(PathInFolder(folder, "light-003.wqd")));
        QCOMPARE(std::filesystem::last_write_time(step1), step1Time);
        QCOMPARE(window->ChartData().PointCount(), std::size_t(3));
        QCOMPARE(MarkerFiles(), QStringList());
    }
};

QTEST_MAIN(SeriesTest)
#include "series_test.moc"
