// The measurement browser listing a folder of 10,000 documents with their
// measurement details: the time from choosing the folder until every row is
// in its table (list_s), and the longest time the window goes without
// processing events meanwhile (longest_gap_ms), noted by a 1 ms timer.
// Targets: at most 1 s and 20 ms.

#include <benchmark/benchmark.h>

#include <QTableView>
#include <QtTest>
#include <fstream>
#include <string>

#include "app/browser/measurement_browser.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/app/event_gap_meter.h"
#include "tests/app/qt_benchmark_main.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kDocuments = 10000;
constexpr int kSettleMs = 200;

// A folder of measured documents, each with a sample of its own.
void MakeDocuments(const TempDir& dir) {
    CWQDDoc doc;
    doc.m_nPoints = 250;
    doc.m_nAverages = 4;
    doc.m_nAveragesDone = 4;
    doc.m_nMode = ModeScopePreamp;
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dTime[i] = 1.25 * i;
        doc.m_dAverage[i] = 0.001 * i;
    }
    RunDetails& run = doc.m_details.run.emplace();
    run.started = "2026-12-16T10:41:07Z";
    run.outcome = kOutcomeCompleted;
    doc.m_details.notes = "dark-adapted";
    for (int n = 0; n < kDocuments; ++n) {
        doc.m_details.sample = "leaf " + std::to_string(n);
        std::string bytes;
        doc.StoreToMemory(bytes);
        std::ofstream(dir / ("run" + std::to_string(n) + ".wqd"), std::ios::binary) << bytes;
    }
}

void BM_BrowseTenThousandDocuments(benchmark::State& state) {
    TempDir dir;
    MakeDocuments(dir);
    // The browser keeps its column choice in the profile: one in memory.
    HeadlessHost host;
    for (auto _ : state) {
        // The window is made and shown on an empty folder first: its first
        // painting belongs to its opening, not to the listing.
        TempDir empty;
        MeasurementBrowser browser(empty.Path().string(), {}, nullptr);
        browser.show();
        QTest::qWait(kSettleMs);

        EventGapMeter gaps;
        gaps.Start();
        browser.SetFolder(dir.Path().string(), false);
        const QAbstractItemModel* rows =
            browser.findChild<QTableView*>(QStringLiteral("browserTable"))->model();
        while (browser.IsListing() || rows->rowCount() < kDocuments) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        gaps.Stop();
        state.counters["list_s"] = static_cast<double>(gaps.ElapsedMs()) / 1000.0;
        state.counters["longest_gap_ms"] = static_cast<double>(gaps.LongestGapMs());
        state.counters["rows"] = rows->rowCount();
    }
}
BENCHMARK(BM_BrowseTenThousandDocuments)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
