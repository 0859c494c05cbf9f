// The time of a three-component exponential fit of 250 points, the size of
// one run's running average.

#include <benchmark/benchmark.h>

#include <random>

#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

void BM_ThreeComponentFit250Points(benchmark::State& state) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    std::mt19937 random(7);
    analysistest::FillDecay(doc, {0.05, {0.5, 0.3, 0.2}, {30.0, 1000.0, 30000.0}}, 0.002, random);
    for (auto _ : state) {
        ExpFitOutcome outcome = FitDocument(doc, {3, {}});
        if (!outcome.Ok()) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_ThreeComponentFit250Points)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
