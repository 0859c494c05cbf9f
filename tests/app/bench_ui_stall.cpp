// The longest time the user-interface thread goes without processing events
// while the program with windows measures on the simulated instrument: a 1 ms
// timer notes the gaps between its calls from the Start click until the
// measuring is over. Two cases: a run of five averages, and a series of 50
// steps fitted together ("τ shared by the steps"), each step in a
// measurement window of its own. The figure is the counter longest_gap_ms.

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/series/series_window.h"

#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "tests/app/event_gap_meter.h"
#include "tests/app/qt_benchmark_main.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

namespace {

constexpr int kSettleMs = 200;

void BM_UiStallDuringRun(benchmark::State& state) {
    for (auto _ : state) {
        AppFixture fixture;
        if (!fixture.Start()) {
            state.SkipWithError("the program did not start");
            return;
        }
        CWQDView* view = fixture.ActiveView();
        qobject_cast<QLineEdit*>(fixture.Control(IDC_AVERAGES))->setText("5");
        qobject_cast<QLineEdit*>(fixture.Control(IDC_REPETITION))->setText("1");

        // The windows' first painting belongs to the start-up, not to the run.
        QTest::qWait(kSettleMs);

        EventGapMeter gaps;
        gaps.Start();
        QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
        while (view->IsRunActive()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        gaps.Stop();
        state.counters["longest_gap_ms"] = static_cast<double>(gaps.LongestGapMs());
        state.counters["run_s"] = static_cast<double>(gaps.ElapsedMs()) / 1000.0;
        state.counters["averages"] = fixture.ActiveDoc()->m_nAveragesDone;
    }
}
BENCHMARK(BM_UiStallDuringRun)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr const char* kSharedFitPlan = R"({"name": "stall",
    "settings": {"m_nAverages": 1, "m_nPulses": 30, "m_nSeparationMax": 100000},
    "fit": {"components": 1, "together": true},
    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 1000,
                          "count": 50}}]})";

void BM_UiStallDuringSeries(benchmark::State& state) {
    for (auto _ : state) {
        AppFixture fixture;
        if (!fixture.Start()) {
            state.SkipWithError("the program did not start");
            return;
        }
        const std::string plan = fixture.TempPath("stall.wqdseries");
        std::ofstream(plan) << kSharedFitPlan;
        fixture.Command(ID_MEASUREMENT_SERIES);
        SeriesWindow& window = *fixture.Main().Series();
        window.LoadPlan(plan);
        window.findChild<QLineEdit*>(QStringLiteral("seriesFolder"))
            ->setText(QString::fromStdString(fixture.TempPath("stall")));
        QTest::qWait(kSettleMs);

        EventGapMeter gaps;
        gaps.Start();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("seriesStart")),
                          Qt::LeftButton);
        while (window.IsActive()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        gaps.Stop();
        state.counters["longest_gap_ms"] = static_cast<double>(gaps.LongestGapMs());
        state.counters["series_s"] = static_cast<double>(gaps.ElapsedMs()) / 1000.0;
        state.counters["steps"] = static_cast<double>(window.Run().Rows().size());
        if (!fixture.messages.empty()) {
            state.SkipWithError(fixture.messages.front().text.c_str());
        }
    }
}
BENCHMARK(BM_UiStallDuringSeries)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
