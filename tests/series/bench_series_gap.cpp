// The gap between one step's last sequence and the next step's first in a
// series on the simulated instrument in real time, beyond the plan's waits
// (the plan has none): what a series costs between its steps now that the
// link stays open. The gap runs from the end of the step's last sequence to
// the next byte the host writes, the first of the next step's sequence. For
// comparison, the time from the series' start to its first sequence, which
// holds the link's one opening and its settle time.
//
// Prints max_gap_ms and mean_gap_ms over the gaps of all iterations, and
// first_sequence_ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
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

// Six ladder steps of two averages each give five gaps per iteration, so fifteen over the three
// iterations. No step has a wait_s, which would otherwise be counted into the gap.
constexpr const char* kPlan = R"({"name": "gap",
    "settings": {"m_nAverages": 2, "m_nRepetition": 1, "m_nPulses": 50},
    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 1000,
                          "count": 6}}]})";

// The cast goes to a floating-point millisecond count, so fractions survive: 1,500,000 ns becomes
// 1.5, not 1.
double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A bridge of the simulated instrument that notes when the host writes.
class WriteTimingDevice : public IBridgeDevice {
public:
    // Takes ownership of the wrapped device but only refers to the list of writes, which must
    // therefore outlive this object.
    WriteTimingDevice(std::unique_ptr<IBridgeDevice> device, std::vector<Clock::time_point>& writes)
        : m_device(std::move(device)), m_writes(writes) {}

    FT_STATUS SetUSBParameters(std::uint32_t inSize, std::uint32_t outSize) override {
        return m_device->SetUSBParameters(inSize, outSize);
    }
    FT_STATUS SetLatencyTimer(std::uint8_t milliseconds) override {
        return m_device->SetLatencyTimer(milliseconds);
    }
    FT_STATUS SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override {
        return m_device->SetDataCharacteristics(wordLength, stopBits, parity);
    }
    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return m_device->SetTimeouts(readMs, writeMs);
    }
    FT_STATUS SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
        return m_device->SetFlowControl(mode, xon, xoff);
    }
    FT_STATUS SetBaudRate(std::uint32_t baudRate) override {
        return m_device->SetBaudRate(baudRate);
    }
    FT_STATUS Purge(std::uint32_t mask) override { return m_device->Purge(mask); }
    FT_STATUS Write(const std::uint8_t* data, std::uint32_t count,
                    std::uint32_t* written) override {
        // The stamp is taken before the call is forwarded, so the time the simulated write itself
        // takes stays out of the gap. A write that fails is stamped as well.
        m_writes.push_back(Clock::now());
        return m_device->Write(data, count, written);
    }
    FT_STATUS Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received) override {
        return m_device->Read(buffer, count, received);
    }
    FT_STATUS QueueStatus(std::uint32_t* queued) override { return m_device->QueueStatus(queued); }
    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override { return m_device->ReadEeprom(data); }

private:
    std::unique_ptr<IBridgeDevice> m_device;
    std::vector<Clock::time_point>& m_writes;
};

// Forwards to the simulated backend and wraps each device it opens, so that writes over any link
// land in the one list held here. The list belongs to the backend and not to the device, so it
// outlasts a link that is closed.
class WriteTimingBackend : public IBridgeBackend {
public:
    explicit WriteTimingBackend(CSimBackend& sim) : m_sim(sim) {}

    FT_STATUS CreateDeviceInfoList(std::uint32_t* count) override {
        return m_sim.CreateDeviceInfoList(count);
    }
    FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) override {
        return m_sim.GetDeviceInfo(index, info);
    }
    FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) override {
        // Timed takes the device by reference, and its body runs after Open has returned, so it
        // sees the device that Open filled in.
        return Timed(m_sim.Open(index, device), device);
    }
    FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                 std::unique_ptr<IBridgeDevice>& device) override {
        return Timed(m_sim.OpenBySerialNumber(serialNumber, device), device);
    }

    // When the host wrote, in order.
    std::vector<Clock::time_point> writes;

private:
    FT_STATUS Timed(FT_STATUS status, std::unique_ptr<IBridgeDevice>& device) {
        // A device left null by a failed open stays null, and the caller gets the status unchanged
        // either way.
        if (device) {
            device = std::make_unique<WriteTimingDevice>(std::move(device), writes);
        }
        return status;
    }

    CSimBackend& m_sim;
};

void BM_SeriesStepGap(benchmark::State& state) {
    HeadlessHost host;
    CSimBackend sim;
    WriteTimingBackend timing(sim);
    // Declared after sim and timing and so destroyed before them: the backend it was given is
    // still alive when its scope ends.
    ScopedBridgeBackend useSim(timing);
    TempDir dir;
    const StepSettings base = StepSettings::Of(*NewDocument());
    const PlanReading plan = ReadSeriesPlan(kPlan);
    std::vector<double> gaps;
    std::vector<double> firsts;
    int iteration = 0;
    for (auto _ : state) {
        // A new folder for each iteration (out1, out2, out3) keeps a series from meeting the files
        // of the one before. The false at the end of the next call means that nothing is resumed.
        const std::string folder = dir / ("out" + std::to_string(++iteration));
        const PreparedSeries prepared = PrepareSeries(plan.plan, "", base, {}, folder, false);
        std::map<std::size_t, Clock::time_point> firstSequence;
        std::map<std::size_t, Clock::time_point> lastSequence;
        std::size_t step = 0;
        SeriesReports observer;
        // The callbacks of observer.run carry no step index, so the index is remembered here for
        // them. The lambdas refer to locals declared before run, which therefore outlive it on the
        // early returns too.
        observer.stepStarted = [&step](std::size_t index, std::uint64_t, double, const RunPlan&) {
            step = index;
        };
        observer.run.measuring = [&](int average) {
            // Averages count from 0, so this catches the start of a step's first sequence and
            // leaves its second alone.
            if (average == 0) {
                firstSequence[step] = Clock::now();
            }
        };
        observer.run.sequenceDone = [&](const SequenceOutcome&) {
            // Each sequence overwrites the one before, so after the series the entry holds the end
            // of the step's last.
            lastSequence[step] = Clock::now();
        };
        HeadlessSeriesSite site;
        CSeriesRun run(site);
        run.SetWorkerObserver(observer);
        // Taken after the preparation and before Start, so first_sequence_ms includes what Start
        // costs but not PrepareSeries.
        const Clock::time_point started = Clock::now();
        if (!prepared.Ok() ||
            !run.Start(prepared.planAsRun, prepared.series, folder, prepared.survey).empty()) {
            state.SkipWithError("the series did not start");
            return;
        }
        // The maps and the list of writes are filled while the series runs, so they are read only
        // after this returns.
        run.Wait();
        if (!site.Outcome() || site.Outcome()->end != SeriesEnd::Complete) {
            state.SkipWithError("the series did not complete");
            return;
        }
        firsts.push_back(Milliseconds(firstSequence[0] - started));
        // Begins at 1 because the first step has none before it; its lead time went into firsts.
        for (std::size_t i = 1; i < prepared.series.steps.size(); ++i) {
            // The search needs ascending times, which a steady clock gives for writes made one
            // after another. It finds the first write strictly later than the sequence's end: with
            // writes at 10, 20 and 35 ms and an end at 20, it takes the one at 35.
            const auto next =
                std::upper_bound(timing.writes.begin(), timing.writes.end(), lastSequence[i - 1]);
            if (next == timing.writes.end()) {
                state.SkipWithError("no step followed");
                return;
            }
            gaps.push_back(Milliseconds(*next - lastSequence[i - 1]));
        }
        // Old stamps would sort before the next iteration's and change no gap; clearing keeps the
        // list from growing.
        timing.writes.clear();
    }
    double sum = 0.0;
    for (double gap : gaps) {
        sum += gap;
    }
    // An iteration that falls short returns above, so gaps and firsts hold values here and the
    // iterators can be dereferenced.
    state.counters["max_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["mean_gap_ms"] = sum / static_cast<double>(gaps.size());
    // The largest of the iterations' lead times, not their mean.
    state.counters["first_sequence_ms"] = *std::max_element(firsts.begin(), firsts.end());
}
// Real time counts because the gaps are spent waiting as well as computing, and CPU time would
// leave the waiting out.
BENCHMARK(BM_SeriesStepGap)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
