// Analysis > Fit exponentials in the program with windows: a document
// measured on the simulated instrument is fitted from the menu, the panel
// shows the parameter table and copies it, the window draws the fitted line,
// and a new run empties the table.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "framework/recording_dc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

// Sixty samples from 10 µs to 100 ms, one average.
void MeasureDecay(AppFixture& fixture) {
    const std::pair<int, const char*> fields[] = {{IDC_PULSES, "60"},
                                                  {IDC_SEPARATION_MIN, "10"},
                                                  {IDC_SEPARATION_MAX, "100000"},
                                                  {IDC_AVERAGES, "1"}};
    fixture.Measure({std::begin(fields), std::end(fields)});
}

template <typename T>
T* Find(QWidget* panel, const char* name) {
    return panel->findChild<T*>(QString::fromLatin1(name));
}

// The table's value column by parameter name.
QMap<QString, double> TableValues(QTableWidget* table) {
    QMap<QString, double> values;
    for (int r = 0; r < table->rowCount(); ++r) {
        values[table->item(r, 0)->text()] = table->item(r, 1)->text().toDouble();
    }
    return values;
}

bool DrawsFittedLine(CWQDView& view) {
    CRecordingDC dc(CSize{900, 600});
    view.OnDraw(&dc);
    const auto& log = dc.Log();
    return std::find(log.begin(), log.end(), "SelectObject pen solid 2 0x0000FF") != log.end();
}

}  // namespace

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
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_ANALYSIS_FIT)->isEnabled());

        fixture.Command(ID_ANALYSIS_FIT);
        auto* panel = fixture.ActiveFrame()->findChild<QDialog*>(QStringLiteral("fitPanel"));
        QVERIFY(panel && panel->isVisible());
        QVERIFY(!panel->isModal());
        auto* table = Find<QTableWidget>(panel, "fitTable");
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!Find<QPushButton>(panel, "fitCopy")->isEnabled());

        Find<QSpinBox>(panel, "fitComponents")->setValue(2);
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        const QMap<QString, double> values = TableValues(table);
        QVERIFY2(values.contains("tau2 [us]"),
                 qPrintable(Find<QLabel>(panel, "fitMessage")->text()));
        QVERIFY(values["tau1 [us]"] > 0);
        QVERIFY(values["tau2 [us]"] > values["tau1 [us]"]);
        QVERIFY2(values["R squared"] > 0.95, qPrintable(QString::number(values["R squared"])));
        QCOMPARE(values["points"], 60.0);
        CWQDView& view = *fixture.ActiveView();
        QVERIFY(DrawsFittedLine(view));

        QTest::mouseClick(Find<QPushButton>(panel, "fitCopy"), Qt::LeftButton);
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines[0], QStringLiteral("parameter\tvalue\tstandard error"));
        QVERIFY(lines[1].startsWith(QStringLiteral("c\t")));

        // A new run forgets the fit.
        panel->hide();
        MeasureDecay(fixture);
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!DrawsFittedLine(view));
        QVERIFY(!Find<QPushButton>(panel, "fitCopy")->isEnabled());
    }

    void windowFromTheZoomAndRefusals() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        MeasureDecay(fixture);
        fixture.Command(ID_ANALYSIS_FIT);
        auto* panel = fixture.ActiveFrame()->findChild<QDialog*>(QStringLiteral("fitPanel"));
        QVERIFY(panel);
        auto* from = Find<QLineEdit>(panel, "fitFrom");
        auto* to = Find<QLineEdit>(panel, "fitTo");
        auto* message = Find<QLabel>(panel, "fitMessage");

        // The zoom's times, log10 2 to 4 on the chart; all points when not zoomed.
        CWQDView& view = *fixture.ActiveView();
        view.m_zoom.x = AxisRange{2, 4};
        QTest::mouseClick(Find<QPushButton>(panel, "fitUseZoom"), Qt::LeftButton);
        QCOMPARE(from->text(), QStringLiteral("100"));
        QCOMPARE(to->text(), QStringLiteral("10000"));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        const ExpFitOutcome* outcome = view.m_fit.Outcome();
        QVERIFY(outcome && outcome->Ok());
        QVERIFY(outcome->fit.fromTime >= 100 && outcome->fit.toTime <= 10000);
        QVERIFY(outcome->fit.points < 60);
        view.m_zoom = {};
        QTest::mouseClick(Find<QPushButton>(panel, "fitUseZoom"), Qt::LeftButton);
        QVERIFY(from->text().isEmpty() && to->text().isEmpty());

        // Too few points for three components: the fit's refusal, no table.
        Find<QSpinBox>(panel, "fitComponents")->setValue(3);
        from->setText(QString::number(fixture.ActiveDoc()->m_dTime[55], 'g', 17));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QVERIFY2(message->text().startsWith(
                     QStringLiteral("Too few points for a fit of 3 components: the window holds "
                                    "5 points")),
                 qPrintable(message->text()));
        QCOMPARE(Find<QTableWidget>(panel, "fitTable")->rowCount(), 0);
        QVERIFY(!DrawsFittedLine(view));

        from->setText(QStringLiteral("soon"));
        QTest::mouseClick(Find<QPushButton>(panel, "fitRun"), Qt::LeftButton);
        QCOMPARE(message->text(),
                 QStringLiteral("From: \"soon\" is not a number of microseconds."));
    }
};

QTEST_MAIN(FitTest)
#include "fit_test.moc"
