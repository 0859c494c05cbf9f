// Measurement › Series… in the program with windows, on the simulated
// instrument: a three-step plan loaded, started and measured with its
// progress, its steps in measurement windows and three points in the summary
// chart, then its steps fitted together; Stop from the Measurement menu
// during a step; and the start-up offer to resume a series that a program
// which ended left unfinished.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/series/series_window.h"
#include "app/wqd.h"
#include "framework/document.h"
#include "framework/host.h"
#include "framework/recording_dc.h"
#include "record/number_text.h"
#include "series/interrupted_series.h"
#include "series/plan_json.h"
#include "series/series_folder.h"
#include "series/series_summary.h"
#include "tests/app/app_fixture.h"
#include "tests/support/step_document.h"
#include "view/wqdview.h"

namespace {

// Each test starts the program through its own AppFixture, writes a small JSON plan to a temporary
// path and works the series window by object names and menu commands. Tests that measure go
// through StartSeries, then poll ProgressText and IsActive with the QTRY macros, which keep the
// event loop turning so that the series can advance. Outcomes are read from the window's texts and
// tables, from ChartData and from the step files in the series folder. The marker folder is shared
// by the tests, so init clears it before each one. The time limits are ceilings: a poll ends as
// soon as its condition holds.
constexpr int kSeriesDoneMs = 30000;

// Keeps only lines closed by a newline: "a\nb\n" gives a and b, while "a\nb" gives a alone, and an
// empty text gives no lines. A check on the number of lines therefore also proves that the last
// one was ended.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The condition itself sets end, so the body and the step both work from the newline just
    // found. Two newlines in a row give an empty line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// A plan of three steps of averages a given number of seconds apart.
std::string WritePlan(AppFixture& fixture, int averages, int repetition) {
    const std::string path = fixture.TempPath("light.wqdseries");
    // The stream is a temporary that closes at the end of this statement, so the plan is complete
    // on disk before its path is returned. The ladder from 100 to 300 with a count of 3 gives the
    // amplitudes 100, 200 and 300.
    std::ofstream(path) << R"({"name": "light", "readouts_us": [100],
        "settings": {"m_nAverages": )"
                        << averages << R"(, "m_nRepetition": )" << repetition << R"(},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                              "count": 3}}]})";
    return path;
}

// Searches the window's children at any depth for one with both this type and this object name,
// and gives null when there is none. Callers mostly use the result unchecked, so the object names
// set by the window are part of what these tests rely on.
template <class T>
T* Find(SeriesWindow& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

// Opens the series window on the plan, with the folder, and presses Start.
SeriesWindow& StartSeries(AppFixture& fixture, const std::string& plan, const std::string& folder) {
    // The window is fetched right after the command, so the command has to create it before it
    // returns.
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
    // With the error_code overload a missing folder gives an empty range instead of an exception.
    // That is a normal case here, as init removes the folder. The names are returned rather than a
    // count, so a failed comparison shows which markers were left.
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

// Qt Test runs each private slot as a test, except init, which it calls before every test and data
// row, and the slot ending in _data, which supplies rows. A failed check returns from the slot at
// once, so cleaning up is left to the fixture going out of scope.
class SeriesTest : public QObject {
    Q_OBJECT

private slots:
    // A marker left by a test that failed midway could make the next start-up offer to resume that
    // series, and the offer would add a message that other tests do not expect. Removing a folder
    // that does not exist is no error.
    void init() { std::filesystem::remove_all(DefaultSeriesMarkerFolder()); }

    void aThreeStepPlanRunsWithItsProgressAndItsSummaryChart() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string folder = fixture.TempPath("light");
        SeriesWindow& window = StartSeries(fixture, WritePlan(fixture, 2, 1), folder);
        QVERIFY(window.IsActive());
        // No column titles before a step is measured.
        QVERIFY(Find<QTableWidget>(window, "seriesCompleted")->horizontalHeader()->isHidden());
        // 3 steps of 2 averages each make the 6 averages.
        QCOMPARE(Find<QLabel>(window, "seriesStatement")->text(),
                 QString("3 steps, 6 averages, about 4 s"));
        // Nothing has been measured yet, so there is nothing to fit; the button is checked again
        // as enabled once the three steps are done.
        QVERIFY(!Find<QPushButton>(window, "seriesFitTogether")->isEnabled());

        // Only the start of the text is compared, because the average's number after it changes.
        // The step has to be caught while it runs, and its two averages a second apart keep the
        // text up long enough for the poll.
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
        // Each measured step gives one point, and its x is the value of the field that the ladder
        // varies.
        QCOMPARE(chart.PointCount(), std::size_t(3));
        QCOMPARE(chart.xTitle, std::string("Actinic amplitude [mA]"));
        QCOMPARE(chart.curves.at(0).x, (std::vector<double>{100, 200, 300}));
        QCOMPARE(Find<QTableWidget>(window, "seriesCompleted")->rowCount(), 3);
        // The file names are the plan's name and the step's number in three digits, counted from
        // 001. Reading each one back shows that it is a complete document, not merely a file that
        // exists.
        for (const char* name : {"light-001.wqd", "light-002.wqd", "light-003.wqd"}) {
            QVERIFY(ReadStepDocument(PathInFolder(folder, name)));
        }
        // The measured steps fitted together, each by its file's name.
        auto* fitTogether = Find<QPushButton>(window, "seriesFitTogether");
        QVERIFY(fitTogether->isEnabled());
        QTest::mouseClick(fitTogether, Qt::LeftButton);
        auto* dialog = Find<QDialog>(window, "globalFit");
        // The click has returned while the dialog is still showing, so the dialog does not run a
        // nested event loop and the test can go on to press its buttons directly.
        QVERIFY(dialog && dialog->isVisible());
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("fitMessage"));
        QCOMPARE(message->text(), QStringLiteral("Press Fit to fit these 3 documents together."));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitRun")),
                          Qt::LeftButton);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("fitTable"));
        QStringList names;
        // The first column names the fitted parameters, and a parameter that belongs to one
        // document carries that file's name in brackets. The table is read straight after the
        // click on Fit, so the fit must be finished when the click returns.
        for (int row = 0; row < table->rowCount(); ++row) {
            names << table->item(row, 0)->text();
        }
        QVERIFY2(names.contains("c [light-001.wqd]") && names.contains("c [light-003.wqd]"),
                 qPrintable(message->text() + " " + names.join(", ")));
        // The enabled states are brought up to date by this call, so the check does not depend on
        // when the program is next idle.
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Control(IDC_START)->isEnabled());
        QCOMPARE(MarkerFiles(), QStringList());
    }

    // Both rows run the same test body; only the plan's "together" value and the expected equality
    // of the steps' results differ.
    void theChartShowsAFittedParameterWithItsStandardErrors_data() {
        QTest::addColumn<bool>("together");
        QTest::newRow("each step fitted alone") << false;
        QTest::newRow("steps fitted together") << true;
    }

    // Follows one fit through all its outputs: the run's rows hold τ and its error, the chart's
    // curve must carry the same numbers, and the drawing and the CSV must show the curve's. The
    // expected values come from the run itself, so the test does not depend on what τ the
    // simulated instrument yields.
    void theChartShowsAFittedParameterWithItsStandardErrors() {
        QFETCH(bool, together);
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string plan = fixture.TempPath("fitted.wqdseries");
        // The flag is written as the word true or false, because streaming a bool would put 1 or 0
        // into the JSON.
        std::ofstream(plan) << R"({"name": "light", "settings": {"m_nAverages": 1,
            "m_nRepetition": 1}, "fit": {"components": 1, "together": )"
                            << (together ? "true" : "false") << R"(},
            "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                                  "count": 3}}]})";
        SeriesWindow& window = StartSeries(fixture, plan, fixture.TempPath("fitted"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), kSeriesDoneMs);
        // The measured steps' table has its column titles.
        QVERIFY(Find<QTableWidget>(window, "seriesCompleted")->horizontalHeader()->isVisible());

        auto* shows = Find<QComboBox>(window, "seriesChartShows");
        QStringList choices;
        for (int i = 0; i < shows->count(); ++i) {
            choices << shows->itemData(i).toString();
        }
        // The items' data are compared rather than their visible texts. This check also fixes the
        // order, which is what makes index 1 below select tau1.
        QCOMPARE(choices, (QStringList{"", "tau1", "A1", "c"}));
        shows->setCurrentIndex(1);
        // Taken only after the selection has changed, since the chart's data follow the parameter
        // chosen in the box.
        const SeriesChartData chart = window.ChartData();
        QCOMPARE(chart.yTitle, std::string("τ1 [µs]"));
        QCOMPARE(chart.curves.size(), std::size_t(1));
        const SeriesChartCurve& curve = chart.curves[0];
        QCOMPARE(curve.x, (std::vector<double>{100, 200, 300}));
        const std::vector<SummaryRow>& rows = window.Run().Rows();
        QCOMPARE(rows.size(), std::size_t(3));
        // Row i of the run and point i of the curve belong to the same step, so the two are
        // compared by index.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Checked before the fit is dereferenced below: a step may have no fit at all, or one
            // that did not succeed.
            QVERIFY(rows[i].readings.fit && rows[i].readings.fit->Ok());
            const FitValue& tau = rows[i].readings.fit->fit.components[0].tau;
            QCOMPARE(curve.y[i], tau.value);
            QCOMPARE(curve.error[i], tau.standardError);
            // Both halves are needed: an infinite error would pass the comparison with zero, and
            // isfinite alone would accept an error of 0.
            QVERIFY(std::isfinite(tau.standardError) && tau.standardError > 0);
        }
        // Fitted together, every step has the one τ and its error.
        QCOMPARE(curve.y[0] == curve.y[2] && curve.error[0] == curve.error[2], together);

        // A bar of ±1 standard error through each point, as the chart maps them.
        CRecordingDC dc(CSize{800, 600});
        const std::optional<PlotMapping> mapping =
            DrawSeriesChart(&dc, CRect{0, 0, 800, 600}, chart);
        QVERIFY(mapping);
        // The plot takes over the mapping that the drawing returned, so the expected pixels come
        // from the same conversion and rounding as the drawn ones.
        CPlot plot;
        plot.SetMapping(*mapping);
        const std::vector<std::string>& log = dc.Log();
        for (std::size_t i = 0; i < curve.x.size(); ++i) {
            const int x = plot.DataToPixelX(curve.x[i]);
            const std::string from = "MoveTo " + std::to_string(x) + " " +
                                     std::to_string(plot.DataToPixelY(curve.y[i] - curve.error[i]));
            const std::string to = "LineTo " + std::to_string(x) + " " +
                                   std::to_string(plot.DataToPixelY(curve.y[i] + curve.error[i]));
            bool drawn = false;
            // The two entries must be neighbours, because LineTo draws from the point that MoveTo
            // has just set. The bound is written as line + 1 < size because size() - 1 would wrap
            // round to a huge number for an empty log.
            for (std::size_t line = 0; line + 1 < log.size(); ++line) {
                drawn = drawn || (log[line] == from && log[line + 1] == to);
            }
            QVERIFY2(drawn, (from + ", " + to).c_str());
        }

        // Exported as CSV and as a picture.
        const std::string csv = fixture.TempPath("tau1.csv");
        // The answer has to be waiting before the click, which asks for the file name while it is
        // being handled.
        fixture.fileAnswers.push_back(csv);
        QTest::mouseClick(Find<QPushButton>(window, "seriesExportChartCsv"), Qt::LeftButton);
        // A file that is missing becomes an empty text and so zero lines, which fails the count
        // below instead of throwing.
        const std::vector<std::string> lines = SplitLines(ReadWholeFile(csv).value_or(""));
        // One title line and three points. That makes lines[2] the second point, the one at 200
        // mA, which is compared with index 1 of the curve.
        QCOMPARE(lines.size(), std::size_t(4));
        QCOMPARE(lines[0], std::string("curve,Actinic amplitude [mA],τ1 [µs],standard_error"));
        const std::vector<std::string> second = SplitCsvLine(lines[2]);
        QCOMPARE(second.size(), std::size_t(4));
        QCOMPARE(second[0], curve.name);
        QCOMPARE(second[1], std::string("200"));
        QCOMPARE(second[2], FormatSignificant(curve.y[1], 12));
        QCOMPARE(second[3], FormatSignificant(curve.error[1], 12));
        const std::string png = fixture.TempPath("tau1.png");
        fixture.fileAnswers.push_back(png);
        // Must be set up before the click: the export opens a modal dialog, and the click does not
        // return until that dialog has been closed.
        WhenModalShows([](QDialog& dialog) { dialog.accept(); });
        QTest::mouseClick(Find<QPushButton>(window, "seriesExportChart"), Qt::LeftButton);
        // QImage is null both when the file is missing and when it cannot be decoded, so this
        // covers the writing and the format.
        QVERIFY(!QImage(QString::fromStdString(png)).isNull());
        QVERIFY(fixture.messages.empty());
    }

    // Nothing is measured here, so the plan is loaded into the window directly and a single empty
    // step is enough.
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
        // The saved text is parsed again, so the check is on what reached the file and not on the
        // state of the window.
        QVERIFY(ReadSeriesPlan(ReadWholeFile(saved).value_or("")).plan.fit->together);
        // Clearing the box may only change "together". The fit itself must stay in the plan, as it
        // is dereferenced again after the second save, which goes over the first file.
        shared->setChecked(false);
        window.SavePlan(saved);
        QVERIFY(!ReadSeriesPlan(ReadWholeFile(saved).value_or("")).plan.fit->together);
    }

    void stopFromTheMeasurementMenuKeepsTheAveragesDone() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string folder = fixture.TempPath("slow");
        SeriesWindow& window = StartSeries(fixture, WritePlan(fixture, 3, 3), folder);
        // The text names the next average only in the pause between two averages. Reached for the
        // first time, it means that exactly one average of step 1 is done, which the counts below
        // rely on.
        QTRY_VERIFY_WITH_TIMEOUT(window.ProgressText().contains("· next in "), 10000);
        QVERIFY(Find<QPushButton>(window, "seriesStop")->isEnabled());
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_MEASUREMENT_STOP)->isEnabled());

        QElapsedTimer stopping;
        stopping.start();
        fixture.Command(ID_MEASUREMENT_STOP);
        // The limit is shorter than the 3 seconds between averages, so a stop that sat out a whole
        // interval would fail.
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), 2000);
        qInfo("stopped in the pause after %lld ms", stopping.elapsed());
        QCOMPARE(window.ProgressText(),
                 QString("Series stopped after 0 of 3 steps and 1 of 3 averages of step 1."));
        QVERIFY(fixture.messages.empty());
        // A step stopped partway still gives a point, although the progress text counts 0 finished
        // steps.
        QCOMPARE(window.ChartData().PointCount(), std::size_t(1));
        const auto doc = ReadStepDocument(PathInFolder(folder, "light-001.wqd"));
        QVERIFY(doc);
        QCOMPARE(doc->m_nAveragesDone, 1);
    }

    // The window a series measures into locks as a run's window does, and
    // its Stop ends the series; once it is over the window is free again.
    void theWindowTheSeriesMeasuresIntoRefusesTheRunSettingCommands() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        SeriesWindow& window =
            StartSeries(fixture, WritePlan(fixture, 3, 3), fixture.TempPath("locked"));
        QTRY_VERIFY_WITH_TIMEOUT(window.ProgressText().contains("· next in "), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.ActiveDoc()->GetTitle(), std::string("light-001.wqd"),
                                  5000);
        // Fetched only once the step's document is the active one; before that, the active view
        // could belong to another window.
        CWQDView* view = fixture.ActiveView();
        const UINT runSettings[] = {
            ID_MODE_BACKGROUND, ID_PULSE_HEIGHT,      ID_EXT_TRIGGER,   ID_TRIGGER_FALLING,
            ID_TIMING_SETUP,    ID_SCOPE_SAMPLE_RATE, ID_LOAD_SETTINGS, ID_CALIBRATION_COEFFICIENTS,
            ID_CALIBRATE_OFFSET};
        fixture.Main().UpdateCommandUI();
        for (UINT id : runSettings) {
            QVERIFY2(!fixture.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(!fixture.Control(IDC_AVERAGES)->isEnabled());
        QVERIFY(fixture.Action(ID_MEASUREMENT_STOP)->isEnabled());
        // Sent although the actions are greyed, to show that the commands themselves are refused
        // and not only their menu items.
        fixture.Command(ID_MODE_BACKGROUND);
        fixture.Command(ID_PULSE_HEIGHT);
        QCOMPARE(view->m_nMode, int(ModeNormal));
        QCOMPARE(view->m_bPulseHeight, BYTE(0));

        // Its Stop is the series' Stop.
        view->OnStop();
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), 2000);
        QCOMPARE(window.ProgressText(),
                 QString("Series stopped after 0 of 3 steps and 1 of 3 averages of step 1."));
        fixture.Main().UpdateCommandUI();
        // The same commands must be available again, which also shows that the series was what had
        // greyed them earlier.
        for (UINT id : runSettings) {
            QVERIFY2(fixture.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(fixture.Control(IDC_AVERAGES)->isEnabled());
        QVERIFY(fixture.messages.empty());
    }

    // Between two steps no window is measured into: Measurement › Stop
    // still ends the series.
    void stopFromTheMenuInTheDarknessBeforeAStep() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string path = fixture.TempPath("dark.wqdseries");
        // The second step waits 60 seconds, far longer than the limits used here, so the stop is
        // bound to fall into that wait and not into a measurement.
        std::ofstream(path) << R"({"name": "dark", "settings": {"m_nAverages": 1},
            "steps": [{}, {"wait_s": 60}]})";
        SeriesWindow& window = StartSeries(fixture, path, fixture.TempPath("dark"));
        QTRY_VERIFY_WITH_TIMEOUT(window.ProgressText().contains("starts in"), 10000);
        QVERIFY(!fixture.ActiveView()->IsRunActive());
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_MEASUREMENT_STOP)->isEnabled());
        fixture.Command(ID_MEASUREMENT_STOP);
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsActive(), 2000);
        // No step is partly measured, so the text has no count of averages, unlike a stop during a
        // step.
        QCOMPARE(window.ProgressText(), QString("Series stopped after 1 of 2 steps."));
    }

    // Closing the series window while it measures asks first; Yes stops the
    // series and the window closes once it has ended, No keeps both.
    void closingTheSeriesWindowWhileItMeasuresAsksFirst() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // A QPointer turns null when the window is destroyed. The test needs that to see the
        // closing, as a plain pointer would be left dangling.
        QPointer<SeriesWindow> window =
            &StartSeries(fixture, WritePlan(fixture, 3, 3), fixture.TempPath("closed"));
        QTRY_VERIFY_WITH_TIMEOUT(window->ProgressText().contains("· next in "), 10000);
        fixture.messageAnswers = {IDNO};
        window->close();
        QVERIFY(window && window->IsActive());
        fixture.messageAnswers = {IDYES};
        window->close();
        // The window does not go during close(): it waits for the series to end, so its end is
        // polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 2000);
        // One question for each of the two calls to close(). The closing that follows the end of
        // the series must not ask a third time.
        QCOMPARE(fixture.messages.size(), std::size_t(2));
        QCOMPARE(fixture.messages[1].text,
                 std::string("A measurement is in progress. Stop it and close?"));
        const auto doc =
            ReadStepDocument(PathInFolder(fixture.TempPath("closed"), "light-001.wqd"));
        QVERIFY(doc);
        QCOMPARE(doc->m_nAveragesDone, 1);
    }

    // Runs a whole series first, so that the folder holds genuine files, then alters the folder
    // and the markers to look like an interrupted run and starts the program again.
    void theStartOffersToResumeAnInterruptedSeries() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::string folder = fixture.TempPath("again");
        SeriesWindow& first = StartSeries(fixture, WritePlan(fixture, 1, 1), folder);
        QTRY_VERIFY_WITH_TIMEOUT(!first.IsActive(), kSeriesDoneMs);
        fixture.Stop();

        // As a program killed in step 3 leaves it: the step missing, the
        // note of the running series left behind by a process that is gone.
        // Someone put a link to a file of the user's at the step's name.
        const std::string step3 = PathInFolder(folder, "light-003.wqd");
        const std::string victim = fixture.TempPath("victim");
        std::ofstream(victim) << "precious";
        // The measured file has to go first, because a link cannot be created at a name that is
        // taken.
        std::filesystem::remove(step3);
        std::filesystem::create_symlink(victim, step3);
        const std::string step1 = PathInFolder(folder, "light-001.wqd");
        // Kept to prove later that the resumed series leaves a finished step alone: measuring it
        // again would rewrite the file.
        const auto step1Time = std::filesystem::last_write_time(step1);
        // The folder may not exist at this point, and opening a file for writing does not create
        // its folder.
        std::filesystem::create_directories(DefaultSeriesMarkerFolder());
        // The note holds just the folder, so the step number and the series name in the question
        // must be worked out from what lies in that folder.
        std::ofstream(DefaultSeriesMarkerFolder() + "/series-999999-1.json")
            << "{\"folder\": \"" << folder << "\"}\n";

        // The question comes up during Start, so its answer has to be set beforehand.
        fixture.messageAnswers = {IDYES};
        QVERIFY(fixture.Start());
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(fixture.messages[0].text,
                 "A series was interrupted at step 3 of 3 (light in " + folder + "). Resume it?");
        SeriesWindow* window = fixture.Main().Series();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsActive(), kSeriesDoneMs);
        QVERIFY(Find<QLabel>(*window, "seriesStatement")
                    ->text()
                    .contains("light-003.wqd is a symbolic link: step 3 is measured again"));
        // symlink_status looks at the name itself without following a link. Following it would
        // find the victim, a regular file, and the check would pass even with the link still in
        // place.
        QVERIFY(std::filesystem::is_regular_file(std::filesystem::symlink_status(step3)));
        QVERIFY(ReadStepDocument(step3));
        // The new measurement has to replace the link, not write through it into the file it
        // points to.
        QCOMPARE(ReadWholeFile(victim).value_or(""), std::string("precious"));
        QCOMPARE(std::filesystem::last_write_time(step1), step1Time);
        // Only step 3 was measured this time; the other two points come from the files already in
        // the folder.
        QCOMPARE(window->ChartData().PointCount(), std::size_t(3));
        QCOMPARE(MarkerFiles(), QStringList());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SeriesTest)
#include "series_test.moc"
