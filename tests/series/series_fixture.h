#pragma once
// A series without a display: the headless host, virtual time, the strict
// simulated instrument behind bridge 0 with its opens counted, a scratch
// output folder, and the site wqdtool runs a series in.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"
#include "framework/clock.h"
#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/headless_series_site.h"
#include "series/plan_json.h"
#include "series/series_folder.h"
#include "series/series_preparation.h"
#include "series/series_run.h"
#include "series/series_summary.h"
#include "tests/support/step_document.h"
#include "tests/support/temp_dir.h"

// The simulated instrument with a count of the links opened to it.
class CountingSimBackend : public IBridgeBackend {
public:
    explicit CountingSimBackend(CSimBackend& sim) : m_sim(sim) {}
    FT_STATUS CreateDeviceInfoList(std::uint32_t* count) override {
        return m_sim.CreateDeviceInfoList(count);
    }
    FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) override {
        return m_sim.GetDeviceInfo(index, info);
    }
    FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) override {
        ++opens;
        return m_sim.Open(index, device);
    }
    FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                 std::unique_ptr<IBridgeDevice>& device) override {
        ++opens;
        return m_sim.OpenBySerialNumber(serialNumber, device);
    }
    int opens = 0;

private:
    CSimBackend& m_sim;
};

class SeriesTest : public ::testing::Test {
protected:
    std::string Folder() const { return dir / "out"; }

    // The plan of text prepared for the output folder over a new document's
    // settings, as wqdtool prepares it.
    PreparedSeries Prepare(const std::string& text, bool resume = false) {
        const PlanReading reading = ReadSeriesPlan(text);
        EXPECT_EQ(reading.error, "");
        const std::unique_ptr<CWQDDoc> base = NewDocument();
        return PrepareSeries(reading.plan, dir.Path().string(), StepSettings::Of(*base),
                             RunOptions{}, Folder(), resume);
    }

    // Starts the prepared series and waits for its end.
    void Run(const PreparedSeries& prepared) {
        ASSERT_EQ(prepared.error, "");
        ASSERT_EQ(run.Start(prepared.planAsRun, prepared.series, Folder(), prepared.survey), "");
        run.Wait();
    }

    // At atMs of virtual time the user presses Stop: the worker that reaches
    // that moment hands the press to this thread and goes on once it was taken.
    void StopAt(std::uint64_t atMs) {
        clock.At(atMs, [this] {
            host.PostToUserInterface([this] { run.RequestStop(); });
            while (run.IsRunning()) {
                std::this_thread::yield();
            }
        });
    }

    // Step n's document in the folder; null when it is missing.
    std::unique_ptr<CWQDDoc> StepDocument(const std::string& name, int n) const {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%03d.wqd", name.c_str(), n);
        return ReadStepDocument(PathInFolder(Folder(), file));
    }
    // summary.csv as fields, the header first.
    std::vector<std::vector<std::string>> Summary() const {
        std::vector<std::vector<std::string>> lines;
        const std::string text =
            ReadWholeFile(PathInFolder(Folder(), kSummaryFileName)).value_or("");
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            lines.push_back(SplitCsvLine(text.substr(start, end - start)));
        }
        return lines;
    }

    VirtualClock clock;
    ScopedClock useClock{clock};
    HeadlessHost host;
    CSimBackend sim{SimConfig{.strict = true}};
    CountingSimBackend counting{sim};
    ScopedBridgeBackend useSim{counting};
    TempDir dir;
    HeadlessSeriesSite site;
    CSeriesRun run{site};
};
