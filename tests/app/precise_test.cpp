// A window's run that follows its data, with windows, on the simulated
// instrument: Measurement › Stop when precise… sets the window's figure and
// target (refusing a figure its live fit has not), the run ends by itself
// and the status bar says so; the fit panel's Live makes the fit again
// after each average, and the table and the curve follow without Fit.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "framework/qt/qt_host.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

template <typename T>
T* Find(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

QString PaneText(AppFixture& fixture, UINT pane) {
    auto* label = fixture.Main().statusBar()->findChild<QLabel*>(StatusPaneObjectName(pane));
    return label ? label->text() : QStringLiteral("(no pane)");
}

// Ten averages a second apart of sixty samples from 10 µs to 100 ms.
void StartTenAverages(AppFixture& fixture) {
    const std::pair<int, const char*> fields[] = {{IDC_PULSES, "60"},
                                                  {IDC_SEPARATION_MIN, "10"},
                                                  {IDC_SEPARATION_MAX, "100000"},
                                                  {IDC_AVERAGES, "10"},
                                                  {IDC_REPETITION, "1"}};
    fixture.Measure({std::begin(fields), std::end(fields)});
}

}  // namespace

class PreciseTest : public QObject {
    Q_OBJECT

private slots:
    void theDialogSetsTheWindowsTargetAndTheRunEndsWhenPrecise() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        CWQDView& view = *fixture.ActiveView();
        QVERIFY(!view.m_bStopWhenPrecise);
        QString refusal;
        WhenModalShows([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("precisionDialog"));
            auto* figure = Find<QComboBox>(&dialog, "precisionFigure");
            auto* time = Find<QLineEdit>(&dialog, "precisionTime");
            auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QCOMPARE(figure->currentText(), QStringLiteral("τ1"));
            QVERIFY(!time->isEnabled());
            // The live fit is the panel's, one exponential until the panel says more.
            figure->setCurrentIndex(1);
            Find<QCheckBox>(&dialog, "precisionStop")->setChecked(true);
            QTest::mouseClick(ok, Qt::LeftButton);
            refusal = Find<QLabel>(&dialog, "precisionProblem")->text();
            QVERIFY(dialog.isVisible());
            figure->setCurrentIndex(4);
            QVERIFY(time->isEnabled());
            time->setText(QStringLiteral("1000"));
            Find<QLineEdit>(&dialog, "precisionTarget")->setText(QStringLiteral("90"));
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        fixture.Command(ID_MEASUREMENT_PRECISE);
        QCOMPARE(refusal, QStringLiteral("The live fit, 1 exponential, has no τ2."));
        QVERIFY(view.m_bStopWhenPrecise);
        QCOMPARE(view.m_precisionTarget.figure, PreciseFigure::Readout);
        QCOMPARE(view.m_precisionTarget.timeUs, 1000.0);
        QCOMPARE(view.m_precisionTarget.relativeSe, 0.9);

        // The target loose enough for the third average, the first that may end the run.
        StartTenAverages(fixture);
        QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, 3);
        QVERIFY(fixture.messages.empty());
        const QString outcome = PaneText(fixture, ID_INDICATOR_OUTCOME);
        QVERIFY2(outcome.startsWith(QStringLiteral(
                     "Precise enough after 3 of 10 averages: average at 1000 µs = ")),
                 qPrintable(outcome));
        QVERIFY2(PaneText(fixture, ID_INDICATOR_FIGURE).endsWith(QStringLiteral("target 90 %)")),
                 qPrintable(PaneText(fixture, ID_INDICATOR_FIGURE)));
        QCOMPARE(QString::fromStdString(fixture.ActiveDoc()->m_details.run->outcome),
                 QStringLiteral("precise"));

        // Cancel keeps the window's choice; a second window has its own.
        WhenModalShows([](QDialog& dialog) { dialog.reject(); });
        fixture.Command(ID_MEASUREMENT_PRECISE);
        QVERIFY(view.m_bStopWhenPrecise);
        fixture.Command(ID_WINDOW_NEW);
        QVERIFY(fixture.ActiveView() != &view);
        QVERIFY(!fixture.ActiveView()->m_bStopWhenPrecise);
    }

    void theMenuItemWaitsWhileTheWindowMeasures() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_MEASUREMENT_PRECISE)->isEnabled());
        StartSlowRun(fixture);
        fixture.Main().UpdateCommandUI();
        QVERIFY(!fixture.Action(ID_MEASUREMENT_PRECISE)->isEnabled());
        fixture.Command(ID_MEASUREMENT_STOP);
        fixture.ActiveView()->WaitForRun();
    }

    void liveFitFollowsTheRunWithoutFit() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // A first run, so that the panel has data to open on.
        StartTenAverages(fixture);
        fixture.Command(ID_ANALYSIS_FIT);
        auto* panel = fixture.Main().findChild<QDialog*>(QStringLiteral("fitPanel"));
        QVERIFY(panel && panel->isVisible());
        Find<QSpinBox>(panel, "fitComponents")->setValue(2);
        auto* live = Find<QCheckBox>(panel, "fitLive");
        QVERIFY(live && !live->isChecked());
        live->setChecked(true);
        CWQDView& view = *fixture.ActiveView();
        QVERIFY(view.IsLiveFit());
        QCOMPARE(view.LiveFitJob().request.components, 2);
        auto* table = Find<QTableWidget>(panel, "fitTable");
        QCOMPARE(table->rowCount(), 0);

        // Fit is not pressed: after the run the table holds the fit of its
        // data, drawn over the chart, and the status bar its τ1.
        qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText("4");
        QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
        view.WaitForRun();
        QTRY_VERIFY(view.m_fit.ShownFor(*fixture.ActiveDoc()) != nullptr);
        const ExpFit& fit = *view.m_fit.ShownFor(*fixture.ActiveDoc());
        QCOMPARE(static_cast<int>(fit.components.size()), 2);
        QVERIFY(table->rowCount() > 0);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("c"));
        QVERIFY2(PaneText(fixture, ID_INDICATOR_FIGURE).startsWith(QStringLiteral("τ1 = ")),
                 qPrintable(PaneText(fixture, ID_INDICATOR_FIGURE)));
        QVERIFY(PaneText(fixture, ID_INDICATOR_OUTCOME).isEmpty());

        // Live off: the next run's fit is not made.
        live->setChecked(false);
        QVERIFY(!view.IsLiveFit());
        qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText("1");
        QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
        view.WaitForRun();
        QTest::qWait(100);
        QVERIFY(view.m_fit.ShownFor(*fixture.ActiveDoc()) == nullptr);
        QCOMPARE(PaneText(fixture, ID_INDICATOR_FIGURE), QString());
    }
};

QTEST_MAIN(PreciseTest)
#include "precise_test.moc"
