// The time of the exponential fit on documents the size of one run's running
// average (250 points): one component, three components (several starts),
// three close components (a factor of two apart), a stretched exponential,
// and 10 to 1000 documents fitted together with three shared time constants.
// The fits together also show the most heap memory they held at once
// (peak_MB, counted in the allocator) and, after the table, how their time
// grows with the documents (the time for 200 over that for 10).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

// The heap in use now and at most since the last reset, counted in the C
// library's allocator itself, which Eigen's matrices and the standard
// containers alike go through.
namespace {

std::atomic<std::size_t> g_allocated{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(void* block) {
    if (block) {
        const std::size_t now = g_allocated += malloc_usable_size(block);
        for (std::size_t peak = g_peak; now > peak && !g_peak.compare_exchange_weak(peak, now);) {
        }
    }
    return block;
}

void Uncount(void* block) {
    if (block) {
        g_allocated -= malloc_usable_size(block);
    }
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
    return Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
    return Counted(__libc_calloc(count, size));
}
void* realloc(void* block, std::size_t size) {
    const std::size_t old = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0) {
        g_allocated -= old;
    }
    return Counted(moved);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    *block = Counted(__libc_memalign(alignment, size));
    return *block || size == 0 ? 0 : ENOMEM;
}
void free(void* block) {
    Uncount(block);
    __libc_free(block);
}
}

namespace {

using analysistest::Decay;

constexpr double kNoise = 0.002;
constexpr double kMegabyte = 1024.0 * 1024.0;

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

// The documents of a light-response series: three shared τ, the share of
// the fastest component growing over ten documents and again.
void BM_GlobalFit(benchmark::State& state) {
    const auto count = static_cast<unsigned>(state.range(0));
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    std::vector<const CWQDDoc*> pointers;
    std::vector<std::string> names;
    for (unsigned d = 0; d < count; ++d) {
        const double share = 0.2 + 0.06 * (d % 10);
        docs.push_back(analysistest::DecayDocument(
            {0.05, {share, 0.5 - share / 2, 0.5 - share / 2}, {30.0, 1000.0, 30000.0}}, kNoise,
            d + 1));
        pointers.push_back(docs.back().get());
        names.push_back("doc" + std::to_string(d + 1));
    }
    const std::size_t before = g_allocated;
    g_peak = before;
    for (auto _ : state) {
        GlobalFitOutcome outcome = FitDocuments(pointers, names, {3, {}});
        if (!outcome.Ok()) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["peak_MB"] = static_cast<double>(g_peak - before) / kMegabyte;
}
BENCHMARK(BM_GlobalFit)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The console's table, then the growth of the fits together.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto ten = m_seconds.find("BM_GlobalFit/10/process_time/real_time");
        const auto twoHundred = m_seconds.find("BM_GlobalFit/200/process_time/real_time");
        if (ten != m_seconds.end() && twoHundred != m_seconds.end() && ten->second > 0) {
            std::printf("global fit: 200 documents take %.1f times as long as 10\n",
                        twoHundred->second / ten->second);
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
