// The longest time the user-interface thread goes without processing events
// while the program with windows runs five averages on the simulated
// instrument: a 1 ms timer notes the gaps between its calls from the Start
// click until the run is over. The figure is the counter longest_gap_ms.

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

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

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
