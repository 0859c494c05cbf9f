// The series window as a plan's editor, on a screen scaled to 150 %: the
// fields chosen by their labels and units, the settings of every step as
// rows of a field and a value, the plan's mode or the active window's, the
// steps the plan resolves to before Start, and a window within the screen.
// Its texts after a series: the plan line, Resume, Fit together and the
// outcome describe the plan and the folder as they are, and the status bar's
// outcome goes when a run starts.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "acquisition/run_panes.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/series/series_window.h"
#include "app/wqd.h"
#include "framework/qt/qt_host.h"
#include "record/wqddoc.h"
#include "series/plan_json.h"
#include "series/series_folder.h"
#include "tests/app/app_fixture.h"
#include "view/form_ids.h"

namespace {

constexpr int kSeriesDoneMs = 30000;

template <class T>
T* Find(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

SeriesWindow& OpenSeries(AppFixture& fixture) {
    fixture.Command(ID_MEASUREMENT_SERIES);
    return *fixture.Main().Series();
}

// The plan the window would save.
SeriesPlan SavedPlan(AppFixture& fixture, SeriesWindow& window) {
    const std::string path = fixture.TempPath("saved.wqdseries");
    window.SavePlan(path);
    const PlanReading reading = ReadSeriesPlan(ReadWholeFile(path).value_or(""));
    if (!reading.error.empty()) {
        qWarning("%s", reading.error.c_str());
    }
    return reading.plan;
}

std::string WritePlan(AppFixture& fixture, const char* name, const std::string& text) {
    const std::string path = fixture.TempPath(name);
    std::ofstream(path) << text;
    return path;
}

// The texts of a row of a table view, by column.
QStringList Row(const QTableView& view, int row) {
    QStringList cells;
    for (int column = 0; column < view.model()->columnCount(); ++column) {
        cells << view.model()->index(row, column).data().toString();
    }
    return cells;
}

QStringList Headers(const QTableView& view) {
    QStringList titles;
    for (int column = 0; column < view.model()->columnCount(); ++column) {
        titles << view.model()->headerData(column, Qt::Horizontal).toString();
    }
    return titles;
}

QString OutcomePane(AppFixture& fixture) {
    return fixture.Main()
        .statusBar()
        ->findChild<QLabel*>(StatusPaneObjectName(ID_INDICATOR_OUTCOME))
        ->text();
}

}  // namespace

class SeriesEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init() { std::filesystem::remove_all(DefaultSeriesMarkerFolder()); }

    void theWindowOpensWithinTheScreenAsLargeAsItsContents() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        SeriesWindow& window = OpenSeries(fixture);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 150 % of a screen of 1920 x 1080 pixels.
        QCOMPARE(window.windowHandle()->devicePixelRatio(), 1.5);
        QCOMPARE(window.screen()->geometry().size(), QSize(1280, 720));
        QCOMPARE(OutsideItsScreen(window), QString());
        // Nothing squeezed below what it needs, and room for the chart.
        QVERIFY(window.width() >= window.minimumSizeHint().width());
        QVERIFY(window.height() >= window.minimumSizeHint().height());
        QVERIFY(Find<QWidget>(window, "seriesChart")->width() >= 440);
        QVERIFY(Find<QWidget>(window, "seriesSteps")->isVisible());
        QVERIFY(Find<QTableView>(window, "seriesPreview")->isVisible());
    }

    void fieldsAreChosenByTheirLabelsAndThePlanKeepsTheirNames() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        SeriesWindow& window = OpenSeries(fixture);
        auto* steps = Find<QTableWidget>(window, "seriesSteps");
        QTest::mouseClick(Find<QPushButton>(window, "seriesAddLadder"), Qt::LeftButton);
        const int ladderRow = steps->currentRow();
        auto* field = qobject_cast<QComboBox*>(steps->cellWidget(ladderRow, kFieldColumn));
        QVERIFY(field);
        QCOMPARE(field->currentText(), QStringLiteral("Actinic amplitude [mA]"));
        QStringList offered;
        for (int i = 0; i < field->count(); ++i) {
            offered << field->itemText(i);
        }
        QVERIFY(offered.contains("Samples"));
        QVERIFY(offered.contains("Period [s]"));
        QVERIFY(offered.contains(QString::fromUtf8("Longest separation [µs]")));
        // No flag is a ladder's.
        QVERIFY(!offered.contains("A/D sample locked to the pulse"));
        // A run's row has no field to choose.
        QVERIFY(!steps->cellWidget(0, kFieldColumn));

        field->setCurrentIndex(field->findText("Samples"));
        steps->item(ladderRow, 4)->setText("20");
        steps->item(ladderRow, 5)->setText("100");
        // A step's own settings by the fields' labels.
        steps->item(0, kSettingsColumn)->setText("Averages=3, Period [s]=2");
        // The settings of every step: a row of a field and a value.
        QTest::mouseClick(Find<QPushButton>(window, "seriesAddSetting"), Qt::LeftButton);
        auto* settings = Find<QTableWidget>(window, "seriesSettings");
        QCOMPARE(settings->rowCount(), 1);
        auto* setting = qobject_cast<QComboBox*>(settings->cellWidget(0, 0));
        QVERIFY(setting);
        setting->setCurrentIndex(setting->findText("Probe amplitude [mA]"));
        settings->item(0, 1)->setText("soon");
        QCOMPARE(Find<QLabel>(window, "seriesStatement")->text(),
                 QStringLiteral("Settings of every step: Row 1 (Probe amplitude [mA]): Please "
                                "enter a number."));
        settings->item(0, 1)->setText("400");

        const SeriesPlan plan = SavedPlan(fixture, window);
        QCOMPARE(plan.settings, (nlohmann::ordered_json{{"m_nProbeAmplitude", 400}}));
        QCOMPARE(plan.steps.size(), std::size_t(2));
        QCOMPARE(plan.steps[0].settings,
                 (nlohmann::ordered_json{{"m_nAverages", 3}, {"m_nRepetition", 2}}));
        QVERIFY(plan.steps[1].ladder);
        QCOMPARE(plan.steps[1].ladder->field, std::string("m_nPulses"));

        // Loaded back, the same choices show; Move keeps a ladder's field.
        window.LoadPlan(fixture.TempPath("saved.wqdseries"));
        steps->setCurrentCell(1, 1);
        QTest::mouseClick(Find<QPushButton>(window, "seriesUp"), Qt::LeftButton);
        field = qobject_cast<QComboBox*>(steps->cellWidget(0, kFieldColumn));
        QVERIFY(field);
        QCOMPARE(field->currentText(), QStringLiteral("Samples"));
        QVERIFY(!steps->cellWidget(1, kFieldColumn));
        QCOMPARE(steps->item(1, kSettingsColumn)->text(),
                 QStringLiteral("Averages=3, Period [s]=2"));
        setting = qobject_cast<QComboBox*>(settings->cellWidget(0, 0));
        QCOMPARE(setting->currentText(), QStringLiteral("Probe amplitude [mA]"));
        QCOMPARE(settings->item(0, 1)->text(), QStringLiteral("400"));
    }

    void theModeIsThePlansOrTheActiveWindowsAndTheWindowSaysWhich() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        SeriesWindow& window = OpenSeries(fixture);
        // Trains of some ten seconds, two averages: a sequence more for each
        // in background compensation shows in the step's length.
        window.LoadPlan(WritePlan(fixture, "long.wqdseries", R"({"name": "long",
            "settings": {"m_nPulses": 200, "m_nSeparationMax": 1000000, "m_nAverages": 2},
            "steps": [{}]})"));
        auto* mode = Find<QComboBox>(window, "seriesMode");
        QCOMPARE(mode->currentText(), QStringLiteral("The active window's: Normal mode"));
        QVERIFY(!SavedPlan(fixture, window).options.mode);
        // The active window in background compensation: said, and measured so.
        fixture.Command(ID_MODE_BACKGROUND);
        auto* preview = Find<QTableView>(window, "seriesPreview");
        const QString normalTakes = Row(*preview, 0).back();
        Find<QLineEdit>(window, "seriesName")->setText("dark");
        QCOMPARE(mode->currentText(),
                 QStringLiteral("The active window's: Background compensation"));
        QVERIFY(Row(*preview, 0).back() != normalTakes);  // two sequences an average

        mode->setCurrentIndex(mode->findText("Scope: photodiode preamp"));
        QCOMPARE(SavedPlan(fixture, window).options.mode, std::optional<int>(ModeScopePreamp));
        window.LoadPlan(WritePlan(fixture, "bg.wqdseries",
                                  R"({"name": "bg", "mode": "background", "steps": [{}]})"));
        QCOMPARE(mode->currentText(), QStringLiteral("Background compensation"));
        window.LoadPlan(WritePlan(fixture, "none.wqdseries", R"({"name": "n", "steps": [{}]})"));
        QCOMPARE(mode->currentIndex(), 0);
    }

    void thePreviewShowsTheStepsThePlanResolvesTo() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        SeriesWindow& window = OpenSeries(fixture);
        // The light-response curve of the series' documentation.
        window.LoadPlan(WritePlan(fixture, "light-curve.wqdseries", R"({"name": "light-curve",
            "settings": {"m_nPulses": 100, "m_nSeparationMin": 10, "m_nSeparationMax": 100000,
                         "m_nAverages": 4, "m_nRepetition": 10},
            "steps": [{"label": "light", "wait_s": 60,
                       "ladder": {"field": "m_nActinicAmplitude", "from": 10, "to": 1250,
                                  "count": 10, "spacing": "log"}}],
            "readouts_us": [100, 1000, 10000], "fit": {"components": 2, "from_us": 20}})"));
        QCOMPARE(Find<QLabel>(window, "seriesStatement")->text(),
                 QStringLiteral("10 steps, 40 averages, about 15 min"));
        auto* preview = Find<QTableView>(window, "seriesPreview");
        QCOMPARE(Headers(*preview), (QStringList{"Step", "Label", "Actinic amplitude [mA]",
                                                 "Averages", "Before it", "Starts at", "Takes"}));
        QCOMPARE(preview->model()->rowCount(), 10);
        // After the link's opening and a minute of darkness; thirty seconds of
        // averages ten seconds apart and the last one's train.
        QCOMPARE(Row(*preview, 0), (QStringList{"1", "light (Actinic amplitude 10 mA)", "10", "4",
                                                "after 60 s dark", "0:01:00", "31 s"}));
        QCOMPARE(Row(*preview, 1), (QStringList{"2", "light (Actinic amplitude 17 mA)", "17", "4",
                                                "after 60 s dark", "0:02:32", "31 s"}));
        QCOMPARE(Row(*preview, 9).mid(0, 3),
                 (QStringList{"10", "light (Actinic amplitude 1250 mA)", "1250"}));
        QCOMPARE(Row(*preview, 9).at(5), QStringLiteral("0:14:41"));
        QCOMPARE(Find<QTabWidget>(window, "seriesStepTabs")->currentWidget(), preview);

        // A plan that does not resolve has no steps to show, only why.
        auto* steps = Find<QTableWidget>(window, "seriesSteps");
        steps->item(0, 6)->setText("1");
        QVERIFY(Find<QLabel>(window, "seriesStatement")->text().startsWith("Step 1: "));
        QCOMPARE(preview->model()->rowCount(), 0);
    }

    void theTextsDescribeThePlanAndTheFolderAsTheyAre() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        SeriesWindow& window = OpenSeries(fixture);
        auto* statement = Find<QLabel>(window, "seriesStatement");
        auto* resume = Find<QPushButton>(window, "seriesResume");
        auto* fitTogether = Find<QPushButton>(window, "seriesFitTogether");
        auto* folderEdit = Find<QLineEdit>(window, "seriesFolder");
        const std::string folder = fixture.TempPath("five");
        window.LoadPlan(WritePlan(fixture, "five.wqdseries", R"({"name": "five",
            "settings": {"m_nAverages": 1, "m_nSeparationMax": 1000},
            "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 500,
                                  "count": 5}}]})"));
        window.SetOutputFolder(folder);
        QVERIFY(!resume->isEnabled());  // nothing there to resume
        window.StartSeries();
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), kSeriesDoneMs);
        const QString complete =
            QString::fromStdString("Series complete: 5 steps in " + folder + ".");
        QCOMPARE(window.ProgressText(), complete);
        QCOMPARE(OutcomePane(fixture), complete);
        QVERIFY(!resume->isEnabled());
        QCOMPARE(resume->toolTip(), QStringLiteral("All 5 steps of the series five are complete."));
        QVERIFY(fitTogether->isEnabled());

        // Steps 4 and 5 lost; a plan of three loaded; the folder resumed.
        for (const char* step : {"five-004.wqd", "five-005.wqd"}) {
            std::filesystem::remove(PathInFolder(folder, step));
        }
        window.LoadPlan(WritePlan(fixture, "three.wqdseries", R"({"name": "three",
            "steps": [{}, {}, {}]})"));
        QVERIFY(statement->text().startsWith("3 steps, "));
        window.SetOutputFolder(folder);
        QCOMPARE(window.ProgressText(),
                 QStringLiteral("The folder holds the series five: 3 of 5 steps measured."));
        QVERIFY(resume->isEnabled());
        QTest::mouseClick(resume, Qt::LeftButton);
        QVERIFY(window.IsActive());
        QVERIFY2(statement->text().startsWith("Resuming at step 4 of 5: 2 steps, 2 averages, "),
                 qPrintable(statement->text()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), kSeriesDoneMs);
        // The plan line is the resumed plan's, whole; nothing left to resume.
        QVERIFY2(statement->text().startsWith("5 steps, 5 averages, about "),
                 qPrintable(statement->text()));
        QCOMPARE(window.ProgressText(), complete);
        QVERIFY(!resume->isEnabled());
        QVERIFY(fitTogether->isEnabled());

        // Another folder: the outcome and the measured steps are not its own.
        folderEdit->setText(QString::fromStdString(fixture.TempPath("empty")));
        QTRY_VERIFY(window.ProgressText().isEmpty());
        QVERIFY(!fitTogether->isEnabled());
        QVERIFY(!resume->isEnabled());
        folderEdit->setText(QString::fromStdString(folder));
        QTRY_COMPARE(window.ProgressText(),
                     QStringLiteral("All 5 steps of the series five are complete."));
        QVERIFY(fitTogether->isEnabled());

        // The status bar's outcome of the series goes when a run starts.
        QCOMPARE(OutcomePane(fixture), complete);
        fixture.Measure({{IDC_AVERAGES, "1"}});
        QCOMPARE(OutcomePane(fixture), QString());
    }
};

QTEST_MAIN(SeriesEditorTest)
#include "series_editor_test.moc"
