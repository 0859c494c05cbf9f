// How long reading a plan file takes, from the file to the plan or its
// refusal: plans of 10000 steps (the most a plan may make: read), 40000 and
// 200000 steps (refused), 100000 arrays within each other (refused), and a
// 16 MiB file of empty steps, the largest file read (refused). Each prints
// its time per read; the time grows with the file's length alone.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "series/series_preparation.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kStep = R"({"label": "light", "settings": {"m_nPulses": 100}})";

std::string PlanOfSteps(int steps) {
    std::string text = R"({"name": "many", "steps": [)";
    for (int i = 0; i < steps; ++i) {
        text += (i ? ",\n  " : "\n  ") + std::string(kStep);
    }
    return text + "]}\n";
}

std::string DeepPlan(int depth) {
    return R"({"name": "deep", "steps": )" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
}

std::string FileOfEmptySteps() {
    std::string text = R"({"name": "empty", "steps": [{})";
    while (text.size() + 6 < 16 * 1024 * 1024) {
        text += ",{}";
    }
    return text + "]}";
}

void ReadPlanFile(benchmark::State& state, const std::string& text, bool refused) {
    TempDir dir;
    const std::string path = dir / "plan.wqdseries";
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        const PlanFileReading reading = ReadSeriesPlanFile(path);
        if (reading.error.empty() == refused) {
            state.SkipWithError(refused ? "the plan was read" : reading.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(reading);
    }
    state.counters["file_mib"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}

void BM_PlanOfSteps(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    ReadPlanFile(state, PlanOfSteps(steps), steps > 10000);
}
BENCHMARK(BM_PlanOfSteps)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DeepNesting(benchmark::State& state) {
    ReadPlanFile(state, DeepPlan(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_DeepNesting)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileOfEmptySteps(benchmark::State& state) {
    ReadPlanFile(state, FileOfEmptySteps(), true);
}
BENCHMARK(BM_FileOfEmptySteps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
