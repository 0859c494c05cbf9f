// The time of the exponential fit on documents the size of one run's running
// average (250 points): one component, three components (several starts),
// three close components (a factor of two apart), a stretched exponential, and ten documents fitted
// together with three shared time constants.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

constexpr double kNoise = 0.002;

void FitOne(benchmark::State& state, const Decay& decay, const FitRequest& request,
            double noise = kNoise, unsigned seed = 7) {
    const auto doc = analysistest::DecayDocument(decay, noise, seed);
    for (auto _ : state) {
        ExpFitOutcome outcome = FitDocument(*doc, request);
        if (!outcome.Ok()) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_OneComponentFit250Points(benchmark::State& state) {
    FitOne(state, {0.05, {1.0}, {300.0}}, {1, {}});
}
BENCHMARK(BM_OneComponentFit250Points)->Unit(benchmark::kMillisecond);

void BM_ThreeComponentFit250Points(benchmark::State& state) {
    FitOne(state, {0.05, {0.5, 0.3, 0.2}, {30.0, 1000.0, 30000.0}}, {3, {}});
}
BENCHMARK(BM_ThreeComponentFit250Points)->Unit(benchmark::kMillisecond);

// Three time constants a factor of two apart, where a single start merges
// two of them and the several starts are what finds all three.
void BM_CloseThreeComponentFit250Points(benchmark::State& state) {
    FitOne(state, {0.02, {0.4, 0.3, 0.3}, {100.0, 200.0, 400.0}}, {3, {}}, 0.001, 0);
}
BENCHMARK(BM_CloseThreeComponentFit250Points)->Unit(benchmark::kMillisecond);

void BM_StretchedFit250Points(benchmark::State& state) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, kNoise);
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = 0.1 + std::exp(-std::sqrt(doc.m_dTime[i] / 1000.0)) + noise(random);
    }
    FitRequest request{1, {}};
    request.model = FitModel::Stretched;
    for (auto _ : state) {
        ExpFitOutcome outcome = FitDocument(doc, request);
        if (!outcome.Ok()) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_StretchedFit250Points)->Unit(benchmark::kMillisecond);

void BM_GlobalFitTenDocuments(benchmark::State& state) {
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    std::vector<const CWQDDoc*> pointers;
    std::vector<std::string> names;
    for (unsigned d = 0; d < 10; ++d) {
        const double share = 0.2 + 0.06 * d;
        docs.push_back(analysistest::DecayDocument(
            {0.05, {share, 0.5 - share / 2, 0.5 - share / 2}, {30.0, 1000.0, 30000.0}}, kNoise,
            d + 1));
        pointers.push_back(docs.back().get());
        names.push_back("doc" + std::to_string(d + 1));
    }
    for (auto _ : state) {
        GlobalFitOutcome outcome = FitDocuments(pointers, names, {3, {}});
        if (!outcome.Ok()) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_GlobalFitTenDocuments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
