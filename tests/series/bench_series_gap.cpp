// The gap between one step's last sequence and the next step's first in a
// series on the simulated instrument in real time, beyond the plan's waits
// (the plan has none): what a series costs between its steps now that the
// link stays open. For comparison, the time from the series' start to its
// first sequence, which holds the link's one opening and its settle time.
//
// Prints max_gap_ms and mean_gap_ms over the gaps of all iterations, and
// first_sequence_ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"
#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/headless_series_site.h"
#include "series/plan_json.h"
#include "series/series_preparation.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPlan = R"({"name": "gap",
    "settings": {"m_nAverages": 2, "m_nRepetition": 1, "m_nPulses": 50},
    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 1000,
                          "count": 6}}]})";

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_SeriesStepGap(benchmark::State& state) {
    HeadlessHost host;
    CSimBackend sim;
    ScopedBridgeBackend useSim(sim);
    TempDir dir;
    const StepSettings base = StepSettings::Of(*NewDocument());
    const PlanReading plan = ReadSeriesPlan(kPlan);
    std::vector<double> gaps;
    std::vector<double> firsts;
    int iteration = 0;
    for (auto _ : state) {
        const std::string folder = dir / ("out" + std::to_string(++iteration));
        const PreparedSeries prepared = PrepareSeries(plan.plan, "", base, {}, folder, false);
        std::map<std::size_t, Clock::time_point> firstSequence;
        std::map<std::size_t, Clock::time_point> lastSequence;
        std::size_t step = 0;
        SeriesReports observer;
        observer.stepStarted = [&step](std::size_t index, std::uint64_t, double, const RunPlan&) {
            step = index;
        };
        observer.run.measuring = [&](int average) {
            if (average == 0) {
                firstSequence[step] = Clock::now();
            }
        };
        observer.run.sequenceDone = [&](const SequenceOutcome&) {
            lastSequence[step] = Clock::now();
        };
        HeadlessSeriesSite site;
        CSeriesRun run(site);
        run.SetWorkerObserver(observer);
        const Clock::time_point started = Clock::now();
        if (!prepared.Ok() ||
            !run.Start(prepared.planAsRun, prepared.series, folder, prepared.survey).empty()) {
            state.SkipWithError("the series did not start");
            return;
        }
        run.Wait();
        if (!site.Outcome() || site.Outcome()->end != SeriesEnd::Complete) {
            state.SkipWithError("the series did not complete");
            return;
        }
        firsts.push_back(Milliseconds(firstSequence[0] - started));
        for (std::size_t i = 1; i < prepared.series.steps.size(); ++i) {
            gaps.push_back(Milliseconds(firstSequence[i] - lastSequence[i - 1]));
        }
    }
    double sum = 0.0;
    for (double gap : gaps) {
        sum += gap;
    }
    state.counters["max_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["mean_gap_ms"] = sum / static_cast<double>(gaps.size());
    state.counters["first_sequence_ms"] = *std::max_element(firsts.begin(), firsts.end());
}
BENCHMARK(BM_SeriesStepGap)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
