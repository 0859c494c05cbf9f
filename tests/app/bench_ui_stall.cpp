// The longest time the user-interface thread goes without processing events
// while the program with windows runs five averages on the simulated
// instrument: a 1 ms timer notes the gaps between its calls from the Start
// click until the run is over. The figure is the counter longest_gap_ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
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

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        QTest::mouseClick(qobject_cast<QPushButton*>(fixture.Control(IDC_START)), Qt::LeftButton);
        while (view->IsRunActive()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        tick.stop();
        longest = std::max(longest, clock.elapsed() - last);
        state.counters["longest_gap_ms"] = static_cast<double>(longest);
        state.counters["run_s"] = static_cast<double>(clock.elapsed()) / 1000.0;
        state.counters["averages"] = fixture.ActiveDoc()->m_nAveragesDone;
    }
}
BENCHMARK(BM_UiStallDuringRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
