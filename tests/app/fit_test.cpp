// Analysis > Fit exponentials in the program with windows: a document
// measured on the simulated instrument is fitted from the menu, the panel
// shows the parameter table and copies it, the window draws the fitted line,
// and a new run empties the table; held and bounded parameters, the fits of
// each average, the stretched model and keeping a fit with the document.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <functional>

#include "analysis/kept_fit.h"
#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/recording_dc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

// Sixty samples from 10 µs to 100 ms, one average or more.
void MeasureDecay(AppFixture& fixture, const char* averages = "1") {
    // The separations are in microseconds, so 10 to 100000 is 1 to 5 on the chart's log10 axis.
    // Measure runs on the fixture's document, and a second call is a new run that discards the fit
    // of the first.
    const std::pair<int, const char*> fields[] = {{IDC_PULSES, "60"},
                                                  {IDC_SEPARATION_MIN, "10"},
                                                  {IDC_SEPARATION_MAX, "100000"},
                                                  {IDC_AVERAGES, averages}};
    fixture.Measure({std::begin(fields), std::end(fields)});
}

// Gives null when the panel has no such child of type T. Most callers use the result at once, so a
// renamed control stops the test at that point.
template <typename T>
T* Find(QWidget* panel, const char* name) {
    return panel->findChild<T*>(QString::fromLatin1(name));
}

// The table's value column by parameter name.
QMap<QString, double> TableValues(QTableWidget* table) {
    // Text that is not a number, such as a reason in the value column, becomes 0. Asking the map
    // for a missing name also gives 0, so tests check contains first where that could mislead.
    QMap<QString, double> values;
    for (int r = 0; r < table->rowCount(); ++r) {
        values[table->item(r, 0)->text()] = table->item(r, 1)->text().toDouble();
    }
    return values;
}

// The table's cells, row by row.
QList<QStringList> TableCells(QTableWidget* table) {
    QList<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            // A cell without an item becomes an empty string, so the columns keep their places and
            // two tables can be compared whole.
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

// The active window's panel, which the docks show in front.
QDialog* OpenPanel(AppFixture& fixture) {
    // Each measurement window can have a panel with the same object name, so the visible one is
    // picked. Null means that the command showed none.
    fixture.Command(ID_ANALYSIS_FIT);
    for (QDialog* panel : fixture.Main().findChildren<QDialog*>(QStringLiteral("fitPanel"))) {
        if (panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

// Whether the window draws its fit's red line, solid or (stale) dashed.
bool DrawsFittedLine(CWQDView& view, const char* style = "solid") {
    // Draws the view into a context that only logs its calls, so the test can tell what is painted
    // without comparing pixels.
    CRecordingDC dc(CSize{900, 600});
    view.OnDraw(&dc);
    const auto& log = dc.Log();
    // The fitted line is known by its pen: two wide, and 0x0000FF, which is red because the low
    // byte of a Windows colour value holds red. The style is part of the text, so a dashed line
    // never counts as a solid one.
    const std::string pen = std::string("SelectObject pen ") + style + " 2 0x0000FF";
    return std::find(log.begin(), log.end(), pen) != log.end();
}

// The panel's stale mark; empty when it shows none.
QString StaleMark(QDialog* panel) {
    auto* mark = Find<QLabel>(panel, "fitStale");
    // isVisibleTo asks whether the mark would show if the panel did, so the answer does not depend
    // on the panel being on screen.
    return mark->isVisibleTo(panel) ? mark->text() : QString();
}

}  // namespace

// Each test measures in a fixture of its own, opens the panel, sets the form and clicks Fit, then
// compares the places where a fit lives: the view's m_fit, the panel's table and message, and the
// line drawn. The table is read straight after the click, so a fit has to be complete when the
// click returns. Form settings stay from one fit to the next within a test, so the order of the
// steps matters.
class FitTest : public QObject {
    Q_OBJECT

private slots:
    void fitFromTheMenuShowsAndCopiesTheTable() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QVERIFY(!fixture.Action(ID_ANALYSIS_FIT)->isEnabled());  // nothing measured yet
        MeasureDecay(fixture);
        QVERIFY(fixture.messages.empty());
        QCOMPARE(fixture.ActiveDoc()->m_nPoints, 60);
        // The menu item's state is brought up to date here, before it is asked whether the new
        // data allow a fit.
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_ANALYSIS_FIT)->isEnabled());

        fixture.Command(ID_ANALYSIS_FIT);
        auto* panel = fixture.Main().findChild<QDialog*>(QStringLiteral("fitPanel"));
        QVERIFY(panel && panel->isVisible());
        // The panel must leave the program usable while it is open; a modal one would hold the
        // command until it was closed.
        QVERIFY(!panel->isModal());
        // Docked beside the measurement windows, not over them.
        auto* dock = fixture.Main().findChild<QDockWidget*>(QStringLiteral("fitDock"));
        QVERIFY(dock && dock->isVisible() && !dock->isFloating());
        QCOMPARE(fixture.Main().dockWidgetArea(dock), Qt::RightDockWidgetArea);
        QVERIFY(!dock->geometry().intersects(fixture.Main().MdiArea()->geometry()));
        auto* table = Find<QTableWidget>(panel, "fitTable");
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!Find<QPushButton>(panel, "fitCopy")->isEnabled());

        Find<QSpinBox>(panel, "fitComponents")->setValue(2);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        const QMap<QString, double> values = TableValues(table);
        // Checked before the values are used, as the map would give 0 for a missing name. On
        // failure the panel's message says why there was no fit.
        QVERIFY2(values.contains("tau2 [\u00B5s]"),
                 qPrintable(Find<QLabel>(panel, "fitMessage")->text()));
        QVERIFY(values["tau1 [\u00B5s]"] > 0);
        // The components are numbered by their time constants, the shortest first, so tau1 is
        // below tau2.
        QVERIFY(values["tau2 [\u00B5s]"] > values["tau1 [\u00B5s]"]);
        // Every text fits its column, and the columns the table.
        for (int c = 0; c < table->columnCount(); ++c) {
            const int column = table->horizontalHeader()->sectionSize(c);
            const QFontMetrics metrics(table->font());
            // The column has to be wider than the text, not just equal to it, as a cell also needs
            // room at its edges.
            QVERIFY(column > metrics.horizontalAdvance(table->horizontalHeaderItem(c)->text()));
            for (int r = 0; r < table->rowCount(); ++r) {
                QVERIFY2(column > metrics.horizontalAdvance(table->item(r, c)->text()),
                         qPrintable(table->item(r, c)->text()));
            }
        }
        // The header's length is the sum of the column widths. Within the viewport's width, the
        // table needs no horizontal scrolling.
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        QVERIFY2(values["R squared"] > 0.95, qPrintable(QString::number(values["R squared"])));
        // With no times entered, all 60 points measured take part.
        QCOMPARE(values["points"], 60.0);
        CWQDView& view = *fixture.ActiveView();
        QVERIFY(DrawsFittedLine(view));

        QTest::mouseClick(Find<QPushButton>(panel, "fitCopy"), Qt::LeftButton);
        // The copied table has a line for each row and tabs between the columns, headings first.
        // The offset c is the first parameter.
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines[0], QStringLiteral("parameter\tvalue\tstandard error"));
        QVERIFY(lines[1].startsWith(QStringLiteral("c\t")));

        // Close puts the dock away.
        QTest::mouseClick(panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close),
                          Qt::LeftButton);
        // Close hides the dock and keeps the panel: the same table and buttons are read again
        // after the next run.
        QVERIFY(!dock->isVisible());

        // A new run forgets the fit.
        MeasureDecay(fixture);
        // The table and view are the ones from the first fit, since the new run goes into the same
        // document and window.
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!DrawsFittedLine(view));
        QVERIFY(!Find<QPushButton>(panel, "fitCopy")->isEnabled());
    }

    void windowFromTheZoomAndRefusals() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture);
        fixture.Command(ID_ANALYSIS_FIT);
        auto* panel = fixture.Main().findChild<QDialog*>(QStringLiteral("fitPanel"));
        QVERIFY(panel);
        auto* from = Find<QLineEdit>(panel, "fitFrom");
        auto* to = Find<QLineEdit>(panel, "fitTo");
        auto* message = Find<QLabel>(panel, "fitMessage");

        // The zoom's times, log10 2 to 4 on the chart; all points when not zoomed.
        CWQDView& view = *fixture.ActiveView();
        // Sets the zoom directly instead of dragging on the chart. The axis is logarithmic, so 2
        // and 4 stand for 10^2 = 100 and 10^4 = 10000 µs, the texts expected in the two fields.
        view.m_zoom.x = AxisRange{2, 4};
        QTest::mouseClick(Find<QPushButton>(panel, "fitUseZoom"), Qt::LeftButton);
        QCOMPARE(from->text(), QStringLiteral("100"));
        QCOMPARE(to->text(), QStringLiteral("10000"));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        const ExpFitOutcome* outcome = view.m_fit.Outcome();
        QVERIFY(outcome && outcome->Ok());
        // The fit's own times are compared with the window by inequalities, as a measured point
        // need not lie exactly on either end. Fewer than 60 points shows that the window was
        // applied.
        QVERIFY(outcome->fit.fromTime >= 100 && outcome->fit.toTime <= 10000);
        QVERIFY(outcome->fit.points < 60);
        // With the zoom cleared, the button empties both fields, and an empty field sets no limit.
        view.m_zoom = {};
        QTest::mouseClick(Find<QPushButton>(panel, "fitUseZoom"), Qt::LeftButton);
        QVERIFY(from->text().isEmpty() && to->text().isEmpty());

        // Too few points for three components: the fit's refusal, no table.
        Find<QSpinBox>(panel, "fitComponents")->setValue(3);
        // Seventeen significant digits bring a double through text unchanged, so point 55 itself
        // stays in the window: points 55 to 59 are five. Rounded up, the text would leave only
        // four. Three components need more, one c and three pairs of A and tau, which is seven
        // parameters.
        from->setText(QString::number(fixture.ActiveDoc()->m_dTime[55], 'g', 17));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QVERIFY2(message->text().startsWith(
                     QStringLiteral("Too few points for a fit of 3 components: the window holds "
                                    "5 points")),
                 qPrintable(message->text()));
        QCOMPARE(Find<QTableWidget>(panel, "fitTable")->rowCount(), 0);
        // The refusal also takes away the line of the fit that succeeded before it.
        QVERIFY(!DrawsFittedLine(view));

        // The fit's words in microseconds, with the panel's micro sign.
        from->setText(QStringLiteral("1000"));
        to->setText(QStringLiteral("100"));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QCOMPARE(message->text(), QStringLiteral("The fit window ends at 100 \u00B5s, before its "
                                                 "start at 1000 \u00B5s."));

        // Only the start is changed, and the message names that field and repeats what was typed.
        from->setText(QStringLiteral("soon"));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QCOMPARE(message->text(),
                 QStringLiteral("From: \"soon\" is not a number of microseconds."));
    }

    void heldAndBoundedParameters() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture);
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        auto* message = Find<QLabel>(panel, "fitMessage");
        auto* run = Find<QPushButton>(panel, "fitRun");
        // Only the parameters of the model shown: one component, no beta.
        QVERIFY(Find<QCheckBox>(panel, "fitFix_tau1")->isVisibleTo(panel));
        // The controls for tau2 and beta exist in the panel all the time and are hidden while the
        // model has no use for them, so they are asked for visibility and not for existence.
        QVERIFY(!Find<QCheckBox>(panel, "fitFix_tau2")->isVisibleTo(panel));
        QVERIFY(!Find<QCheckBox>(panel, "fitFix_beta")->isVisibleTo(panel));

        // The last of the 60 points, where the decay has gone furthest, serves as the value to
        // hold c at. It is written with 17 digits so that the fit gets the same double back.
        const double offset = fixture.ActiveDoc()->m_dAverage[59];
        Find<QCheckBox>(panel, "fitFix_c")->setChecked(true);
        Find<QLineEdit>(panel, "fitValue_c")->setText(QString::number(offset, 'g', 17));
        QTest::mouseClick(run, Qt::LeftButton);
        const QList<QStringList> cells = TableCells(Find<QTableWidget>(panel, "fitTable"));
        QVERIFY2(!cells.isEmpty(), qPrintable(message->text()));
        QCOMPARE(cells[0][0], QStringLiteral("c"));
        // A held parameter keeps its row and shows "fixed" where its standard error would be.
        QCOMPARE(cells[0][2], QStringLiteral("fixed"));
        QCOMPARE(fixture.ActiveView()->m_fit.Outcome()->fit.offset.value, offset);

        // Every parameter held: the curve of the values, no standard errors.
        for (const char* name : {"A1", "tau1"}) {
            // The offset is still held from the step before, so with A1 and tau1 all three
            // parameters of one component are fixed.
            Find<QCheckBox>(panel, (std::string("fitFix_") + name).c_str())->setChecked(true);
        }
        Find<QLineEdit>(panel, "fitValue_A1")->setText(QStringLiteral("0.2"));
        Find<QLineEdit>(panel, "fitValue_tau1")->setText(QStringLiteral("300"));
        QTest::mouseClick(run, Qt::LeftButton);
        const QList<QStringList> held = TableCells(Find<QTableWidget>(panel, "fitTable"));
        // More than three rows, because the three parameters are followed by rows about the fit as
        // a whole.
        QVERIFY2(held.size() > 3, qPrintable(message->text()));
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(held[r][2], QStringLiteral("fixed"));
        }
        QCOMPARE(TableValues(Find<QTableWidget>(panel, "fitTable"))["tau1 [µs]"], 300.0);
        QVERIFY(DrawsFittedLine(*fixture.ActiveView()));
        // Frees A1 and tau1 for the bounds tested next. The offset stays held, and a later step
        // depends on that.
        Find<QCheckBox>(panel, "fitFix_A1")->setChecked(false);
        Find<QCheckBox>(panel, "fitFix_tau1")->setChecked(false);

        // Bounds need both ends and numbers; a τ that runs to one says so.
        Find<QLineEdit>(panel, "fitLower_tau1")->setText(QStringLiteral("5"));
        // Only the lower bound is filled in, and one end alone is refused.
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(message->text(), QStringLiteral("tau1: give both bounds, or none."));
        // A range of 5 to 6 µs lies below the shortest separation of 10 µs. The fit pushes tau1
        // against the upper end, and that is reported instead of given as a result.
        Find<QLineEdit>(panel, "fitUpper_tau1")->setText(QStringLiteral("6"));
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(message->text(),
                 QStringLiteral("tau1 ran to its bound of 6 \u00B5s: widen the bounds or fix it."));
        QVERIFY(!DrawsFittedLine(*fixture.ActiveView()));
        // The offset is still ticked as held, so its text has to be a number. This message comes
        // although the bounds that failed before are still in place.
        Find<QLineEdit>(panel, "fitValue_c")->setText(QStringLiteral("low"));
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(message->text(), QStringLiteral("c: \"low\" is not a number to hold it at."));

        // The stretched model has one component and a beta.
        Find<QComboBox>(panel, "fitModel")->setCurrentIndex(1);
        // The number of components cannot be chosen for the stretched model, so the box is
        // disabled.
        QVERIFY(!Find<QSpinBox>(panel, "fitComponents")->isEnabled());
        QVERIFY(Find<QCheckBox>(panel, "fitFix_beta")->isVisibleTo(panel));
    }

    void eachAverageAndKeepingAFit() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // Three averages give the fits of each average their rows, and the running average a
        // spread to take its weights from.
        MeasureDecay(fixture, "3");
        CWQDView& view = *fixture.ActiveView();
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        auto* table = Find<QTableWidget>(panel, "fitTable");
        auto* keep = Find<QPushButton>(panel, "fitKeep");
        auto* message = Find<QLabel>(panel, "fitMessage");

        // Entry 1 of the source box is each average and entry 0 the running average.
        Find<QComboBox>(panel, "fitSource")->setCurrentIndex(1);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        const QList<QStringList> cells = TableCells(table);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("average"));
        // Rows 0 to 2 are the averages, row 3 their mean and row 4 their standard deviation.
        QCOMPARE(cells.size(), 5);  // three averages, their mean and spread
        QCOMPARE(cells[3][0], QStringLiteral("mean"));
        QCOMPARE(cells[4][0], QStringLiteral("standard deviation"));
        QVERIFY(!keep->isEnabled());  // only a fit of the running average is kept
        QTest::mouseClick(Find<QPushButton>(panel, "fitCopy"), Qt::LeftButton);
        // This table is turned round: a row for each average and a column for each parameter, so
        // "average" comes first and then c.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("average\tc\t")));

        // The running average, weighted by the spread of the three averages,
        // kept in the document's details.
        Find<QComboBox>(panel, "fitSource")->setCurrentIndex(0);
        Find<QSpinBox>(panel, "fitComponents")->setValue(2);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QVERIFY2(view.m_fit.ShownFor(*fixture.ActiveDoc()), qPrintable(message->text()));
        QVERIFY(view.m_fit.Outcome()->fit.weighted);
        QVERIFY(keep->isEnabled());
        CWQDDoc& doc = *fixture.ActiveDoc();
        // Saving first means that the document is unchanged when Keep is clicked, so the modified
        // flag afterwards comes from Keep. The next check shows that fitting alone puts nothing
        // into the details.
        QVERIFY(doc.OnSaveDocument(fixture.TempPath("kept.wqd")));
        QVERIFY(!doc.m_details.fit);
        QTest::mouseClick(keep, Qt::LeftButton);
        QCOMPARE(message->text(), QStringLiteral("The fit is kept with the document."));
        QVERIFY(doc.m_details.fit && doc.IsModified());
        // The fit and the cells are copied, because the view and panel they come from go away with
        // the document closed below.
        const ExpFit fitted = view.m_fit.Outcome()->fit;
        const QList<QStringList> fittedCells = TableCells(table);
        QVERIFY(doc.OnSaveDocument(fixture.TempPath("kept.wqd")));
        fixture.Command(ID_FILE_CLOSE);
        // It was the only document open, so none is active now.
        QVERIFY(!fixture.ActiveDoc());

        // Reopened, the window shows the same fit, and so does the panel.
        QVERIFY(fixture.App().OpenDocumentFile(fixture.TempPath("kept.wqd")));
        CWQDView& reopened = *fixture.ActiveView();
        const ExpFit* shown = reopened.m_fit.ShownFor(*fixture.ActiveDoc());
        QVERIFY(shown);
        QVERIFY(shown->weighted);
        QCOMPARE(shown->components.size(), fitted.components.size());
        // The values went through the file and must come back the same, not just as the rounded
        // numbers the table shows.
        for (std::size_t i = 0; i < fitted.components.size(); ++i) {
            QCOMPARE(shown->components[i].tau.value, fitted.components[i].tau.value);
            QCOMPARE(shown->components[i].tau.standardError,
                     fitted.components[i].tau.standardError);
            QCOMPARE(shown->components[i].amplitude.value, fitted.components[i].amplitude.value);
        }
        QCOMPARE(shown->offset.value, fitted.offset.value);
        QCOMPARE(shown->residualRms, fitted.residualRms);
        QVERIFY(DrawsFittedLine(reopened));
        // Bringing the fit back from the details does not count as a change to the document.
        QVERIFY(!fixture.ActiveDoc()->IsModified());
        // The old panel went with its window, so this one is looked up anew, and its table too.
        panel = OpenPanel(fixture);
        QCOMPARE(TableCells(Find<QTableWidget>(panel, "fitTable")), fittedCells);
        // With the form it was made with: two components, weighted.
        QCOMPARE(Find<QSpinBox>(panel, "fitComponents")->value(), 2);
        QCOMPARE(Find<QComboBox>(panel, "fitWeights")->currentText(),
                 QStringLiteral("Standard error of the mean"));
        QCOMPARE(StaleMark(panel), QString());

        // A new run clears it, from the window and from the details.
        MeasureDecay(fixture, "3");
        QVERIFY(!reopened.m_fit.ShownFor(*fixture.ActiveDoc()));
        // The new run removes the kept fit from the document in memory. The saved file is not read
        // again here.
        QVERIFY(!fixture.ActiveDoc()->m_details.fit);
        QVERIFY(!DrawsFittedLine(reopened));
    }

    void aChangedFormMarksTheFitStaleUntilFit() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture, "3");
        CWQDView& view = *fixture.ActiveView();
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        auto* run = Find<QPushButton>(panel, "fitRun");
        auto* components = Find<QSpinBox>(panel, "fitComponents");
        auto* keep = Find<QPushButton>(panel, "fitKeep");
        // The form as it stands at this click, with one component, is what every case below
        // departs from and returns to.
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY(view.m_fit.ShownFor(*fixture.ActiveDoc()));
        QCOMPARE(StaleMark(panel), QString());
        QVERIFY(DrawsFittedLine(view) && keep->isEnabled());
        // Where the Fit button lies in the panel. Models show different parameter rows, and the
        // button must not move when rows come and go.
        const QPoint fitPlace = run->mapTo(panel, QPoint());

        // Each change of the form, said in the mark; the line dashed, the
        // fit not to be kept, and Fit where it was for every model shown.
        struct Case {
            std::function<void()> change;
            const char* mark;
        };
        // Each change starts from the form of the fit, so the mark names only what that case
        // altered. Zero components means that the data choose. The strings are UTF-8 and are
        // converted before they are compared.
        const Case cases[] = {
            {[&] { components->setValue(2); }, "Fit again for 2 components."},
            {[&] { components->setValue(3); }, "Fit again for 3 components."},
            {[&] { components->setValue(0); }, "Fit again for the components the data choose."},
            {[&] { Find<QComboBox>(panel, "fitModel")->setCurrentIndex(1); },
             "Fit again for a stretched exponential."},
            {[&] { Find<QLineEdit>(panel, "fitFrom")->setText(QStringLiteral("20")); },
             "Fit again for the times from 20 \u00B5s."},
            {[&] {
                 // Two differences at once are joined by "and" in the mark. The value 0.4 keeps
                 // the form readable; the last case shows the general wording used when a field
                 // holds no number.
                 Find<QComboBox>(panel, "fitWeights")->setCurrentIndex(1);
                 Find<QCheckBox>(panel, "fitFix_c")->setChecked(true);
                 Find<QLineEdit>(panel, "fitValue_c")->setText(QStringLiteral("0.4"));
             },
             "Fit again for no weights and the held values."},
            {[&] { Find<QComboBox>(panel, "fitSource")->setCurrentIndex(1); },
             "Fit again for each average."},
            {[&] { Find<QLineEdit>(panel, "fitTo")->setText(QStringLiteral("soon")); },
             "Fit again for the form as it stands."},
        };
        for (const Case& stale : cases) {
            stale.change();
            QCOMPARE(StaleMark(panel), QString::fromUtf8(stale.mark));
            // The old line stays on the chart, but dashed, and the solid one must be gone.
            // Checking only one of the two would miss a view that draws both.
            QVERIFY(DrawsFittedLine(view, "dash"));
            QVERIFY(!DrawsFittedLine(view, "solid"));
            QVERIFY(!keep->isEnabled());
            QCOMPARE(run->mapTo(panel, QPoint()), fitPlace);
            // Back to the form of the fit: no longer stale.
            Find<QComboBox>(panel, "fitModel")->setCurrentIndex(0);
            components->setValue(1);
            Find<QComboBox>(panel, "fitWeights")->setCurrentIndex(0);
            Find<QComboBox>(panel, "fitSource")->setCurrentIndex(0);
            // Every control a case may have touched is put back, whichever case it was. The text
            // 0.4 remains in the value field of c, but it does not count once c is no longer held.
            Find<QCheckBox>(panel, "fitFix_c")->setChecked(false);
            Find<QLineEdit>(panel, "fitFrom")->clear();
            Find<QLineEdit>(panel, "fitTo")->clear();
            // The mark goes without a new fit, so it follows from comparing the form with the fit
            // shown and is not set for good by the first change.
            QCOMPARE(StaleMark(panel), QString());
            QVERIFY(DrawsFittedLine(view, "solid"));
        }

        // Fit takes the form as it is now: the mark goes, the line is solid.
        components->setValue(2);
        QVERIFY(!StaleMark(panel).isEmpty());
        QTest::mouseClick(run, Qt::LeftButton);
        // The fit now has the two components asked for, so it was made from the changed form.
        QCOMPARE(view.m_fit.Outcome()->fit.components.size(), std::size_t{2});
        QCOMPARE(StaleMark(panel), QString());
        QVERIFY(DrawsFittedLine(view, "solid") && !DrawsFittedLine(view, "dash"));
        QVERIFY(keep->isEnabled());
        // A refusal is stale too once the form changes, and a new run clears it.
        components->setValue(3);
        QVERIFY(!StaleMark(panel).isEmpty());
        // The new run discards the stale fit altogether, so neither mark nor dashed line may stay
        // although the form still says three components.
        MeasureDecay(fixture, "3");
        QCOMPARE(StaleMark(panel), QString());
        QVERIFY(!DrawsFittedLine(view, "dash"));
    }

    void aKeptFitBringsItsFormBack() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture, "3");
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        Find<QSpinBox>(panel, "fitComponents")->setValue(2);
        Find<QLineEdit>(panel, "fitFrom")->setText(QStringLiteral("15"));
        Find<QLineEdit>(panel, "fitTo")->setText(QStringLiteral("80000"));
        Find<QComboBox>(panel, "fitWeights")->setCurrentIndex(1);  // none
        // The last average measured, as a value for c that suits the data. It is compared again
        // once the document is reopened.
        const double offset = fixture.ActiveDoc()->m_dAverage[59];
        Find<QCheckBox>(panel, "fitFix_c")->setChecked(true);
        Find<QLineEdit>(panel, "fitValue_c")->setText(QString::number(offset, 'g', 17));
        // The bounds from 0.5 to 1e7 µs reach far beyond the separations of 10 to 100000 µs. They
        // are there to be kept with the form, and a tau2 stopped by one of them would be refused.
        Find<QLineEdit>(panel, "fitLower_tau2")->setText(QStringLiteral("0.5"));
        Find<QLineEdit>(panel, "fitUpper_tau2")->setText(QStringLiteral("1e7"));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QVERIFY2(fixture.ActiveView()->m_fit.ShownFor(*fixture.ActiveDoc()),
                 qPrintable(Find<QLabel>(panel, "fitMessage")->text()));
        QTest::mouseClick(Find<QPushButton>(panel, "fitKeep"), Qt::LeftButton);
        const std::string path = fixture.TempPath("form.wqd");
        QVERIFY(fixture.ActiveDoc()->OnSaveDocument(path));
        fixture.Command(ID_FILE_CLOSE);

        QVERIFY(fixture.App().OpenDocumentFile(path));
        panel = OpenPanel(fixture);
        QVERIFY(panel);
        QCOMPARE(Find<QSpinBox>(panel, "fitComponents")->value(), 2);
        QCOMPARE(Find<QComboBox>(panel, "fitModel")->currentIndex(), 0);
        QCOMPARE(Find<QLineEdit>(panel, "fitFrom")->text(), QStringLiteral("15"));
        QCOMPARE(Find<QLineEdit>(panel, "fitTo")->text(), QStringLiteral("80000"));
        QCOMPARE(Find<QComboBox>(panel, "fitWeights")->currentText(), QStringLiteral("None"));
        QVERIFY(Find<QCheckBox>(panel, "fitFix_c")->isChecked());
        // Compared as a number, because the text may be written differently after the file has
        // been read.
        QCOMPARE(Find<QLineEdit>(panel, "fitValue_c")->text().toDouble(), offset);
        QVERIFY(!Find<QCheckBox>(panel, "fitFix_tau1")->isChecked());
        QCOMPARE(Find<QLineEdit>(panel, "fitLower_tau2")->text(), QStringLiteral("0.5"));
        // The bound is kept as a number, not as the text typed, so 1e7 comes back as 1e+07.
        QCOMPARE(Find<QLineEdit>(panel, "fitUpper_tau2")->text(), QStringLiteral("1e+07"));
        // Tau1 had no bounds, and none may appear: an absent bound has to come back as an empty
        // field, not as zero.
        QVERIFY(Find<QLineEdit>(panel, "fitLower_tau1")->text().isEmpty());
        QVERIFY(Find<QCheckBox>(panel, "fitFix_tau2")->isVisibleTo(panel));
        // The form is the fit's: nothing stale, and Fit does the same again.
        QCOMPARE(StaleMark(panel), QString());
        QVERIFY(DrawsFittedLine(*fixture.ActiveView(), "solid"));
        // A copy, because the next click replaces the outcome it comes from.
        const ExpFit kept = fixture.ActiveView()->m_fit.Outcome()->fit;
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        const ExpFit again = fixture.ActiveView()->m_fit.Outcome()->fit;
        QCOMPARE(again.components.size(), kept.components.size());
        QCOMPARE(again.offset.value, offset);
        QCOMPARE(again.fromTime, kept.fromTime);
        QCOMPARE(again.toTime, kept.toTime);
        QCOMPARE(again.weighted, false);
        // The second fit may stop a little way from the first, so tau2, at index 1, only has to
        // agree to one part in a million. The held offset and the times are compared directly.
        QVERIFY(std::abs(again.components[1].tau.value / kept.components[1].tau.value - 1) < 1e-6);
    }

    void theDockKeepsItsWidthAndTheTableScrolls() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture, "3");
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        auto* dock = fixture.Main().findChild<QDockWidget*>(QStringLiteral("fitDock"));
        // Lets the layout settle before the width is noted, as it is what the wide table is
        // measured against.
        QApplication::processEvents();
        const int width = dock->width();
        QVERIFY(width < fixture.Main().width() / 3);
        // Each average of three components: a table of eleven columns.
        Find<QSpinBox>(panel, "fitComponents")->setValue(3);
        Find<QComboBox>(panel, "fitSource")->setCurrentIndex(1);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        auto* table = Find<QTableWidget>(panel, "fitTable");
        // The average's name, c, and an A and a tau for each of three components are 1 + 1 + 6 = 8
        // columns; more follow for the fit itself.
        QVERIFY(table->columnCount() > 8);
        QTest::qWait(100);  // the main window's layout follows its docks' sizes
        QCOMPARE(dock->width(), width);
        // The opposite of the small parameter table: the columns together are wider than the view,
        // and the scroll bar takes up the difference instead of the dock.
        QVERIFY(table->horizontalHeader()->length() > table->viewport()->width());
        QVERIFY(table->horizontalScrollBar()->isVisible());
    }

    void automaticWeightsThatCannotBeUsedAreSaid() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture, "3");
        // The three averages agree on points 10 to 49: their standard error
        // is zero at the thirty points from 15 to 44 (pooled over eleven).
        CWQDDoc& doc = *fixture.ActiveDoc();
        // Makes the three curves equal here and leaves m_dAverage as measured. A point pools
        // itself and five neighbours on either side: point 15 uses 10 to 20 and point 44 uses 39
        // to 49, all equal. Point 14 reaches back to 9, where the averages still differ. From 15
        // to 44 are 30 points.
        for (int i = 10; i <= 49; ++i) {
            doc.m_dCurve[1][i] = doc.m_dCurve[2][i] = doc.m_dCurve[0][i];
        }
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        // A standard error of zero would give a point infinite weight, so the fit goes ahead
        // without weights and gives the reason in the message and in the table's last row.
        const QString reason = QStringLiteral("none — the averages do not differ at 30 points");
        QCOMPARE(Find<QLabel>(panel, "fitMessage")->text(), QStringLiteral("weights: ") + reason);
        const QList<QStringList> cells = TableCells(Find<QTableWidget>(panel, "fitTable"));
        QVERIFY(!cells.isEmpty());
        QCOMPARE(cells.back()[0], QStringLiteral("weights"));
        QCOMPARE(cells.back()[1], reason);
        QVERIFY(!fixture.ActiveView()->m_fit.Outcome()->fit.weighted);
    }

    void autoComponentsAreChosenAndSaid() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture);
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        auto* components = Find<QSpinBox>(panel, "fitComponents");
        // Zero is the box's lowest setting and is shown as the word Auto.
        components->setValue(0);
        QCOMPARE(components->text(), QStringLiteral("Auto"));
        // Only c can be held when the data choose.
        QVERIFY(Find<QCheckBox>(panel, "fitFix_c")->isVisibleTo(panel));
        // How many components there will be is not known before the fit, so there is no tau1 to
        // hold yet.
        QVERIFY(!Find<QCheckBox>(panel, "fitFix_tau1")->isVisibleTo(panel));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        auto* message = Find<QLabel>(panel, "fitMessage");
        QVERIFY2(message->text().startsWith(QStringLiteral("Auto: ")), qPrintable(message->text()));
        const ComponentChoice* choice = fixture.ActiveView()->m_fit.Choice();
        QVERIFY(choice && choice->Ok());
        const QList<QStringList> cells = TableCells(Find<QTableWidget>(panel, "fitTable"));
        QCOMPARE(cells.back()[0], QStringLiteral("why"));
        // The row is searched for by name because its place depends on how many parameters come
        // before it. Its number must agree with the choice held by the view.
        QVERIFY(std::any_of(cells.begin(), cells.end(), [&](const QStringList& row) {
            return row[0] == QStringLiteral("components chosen") &&
                   row[1] == QString::number(choice->Fit().components.size());
        }));
        QVERIFY(DrawsFittedLine(*fixture.ActiveView()));
        // Kept, it is a fit of the components chosen.
        QTest::mouseClick(Find<QPushButton>(panel, "fitKeep"), Qt::LeftButton);
        std::string error;
        // Reads the fit back from the document's details, so this checks what Keep stored and not
        // what the panel shows.
        const std::optional<KeptFit> kept = ReadDocumentKeptFit(*fixture.ActiveDoc(), error);
        QVERIFY2(kept, error.c_str());
        // The kept request names the number found and not the 0 of Auto, so reopening it brings
        // back a definite model.
        QCOMPARE(kept->request.components, static_cast<int>(choice->Fit().components.size()));

        // With Auto still set, asking for each average is answered by a message about what Auto
        // applies to.
        Find<QComboBox>(panel, "fitSource")->setCurrentIndex(1);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QVERIFY(message->text().startsWith(QStringLiteral("Auto chooses the components")));
    }

    void aKeptFitThatCannotBeReadIsSaidAndKept() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture);
        CWQDDoc& doc = *fixture.ActiveDoc();
        // Puts JSON into the details that is well formed but is no fit the program can read. The
        // file as a whole stays intact, so only the kept fit fails when it is opened.
        doc.m_details.fit = HeldJson(nlohmann::ordered_json{{"format", 1}, {"model", 7}});
        const std::string path = fixture.TempPath("damaged.wqd");
        QVERIFY(doc.OnSaveDocument(path));
        fixture.Command(ID_FILE_CLOSE);

        QVERIFY(fixture.App().OpenDocumentFile(path));
        QVERIFY(fixture.messages.empty());
        // The view simply has no fit, and the document opened without a message. The panel is
        // where the problem is told.
        QVERIFY(!fixture.ActiveView()->m_fit.Outcome());
        QDialog* panel = OpenPanel(fixture);
        QVERIFY(panel);
        // Read before Fit is clicked, so the panel says this as soon as it opens.
        const QString said = Find<QLabel>(panel, "fitMessage")->text();
        QVERIFY2(said.startsWith(QStringLiteral("The kept fit cannot be read: ")),
                 qPrintable(said));
        // Left as it was read, for a program that can read it.
        QCOMPARE(fixture.ActiveDoc()->m_details.fit->Get(),
                 (nlohmann::ordered_json{{"format", 1}, {"model", 7}}));
    }
};

// Supplies main with a QApplication, which the windows and the clipboard need, and runs the
// private slots in order.
QTEST_MAIN(FitTest)
#include "fit_test.moc"
