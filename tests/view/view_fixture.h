#pragma once
// A measurement window without a display: a new document, its form view in a
// headless window built from template 101, the headless host, virtual time
// and the strict simulated instrument behind bridge 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/instrument_link.h"
#include "acquisition/run_acquisition.h"
#include "app/resources/resource_ids.h"
#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"
#include "device/usbport.h"
#include "framework/clock.h"
#include "framework/headless/headless_host.h"
#include "framework/recording_dc.h"
#include "record/wqddoc.h"
#include "tests/support/scoped_dialog_templates.h"
#include "view/wqdview.h"

// Virtual time that remembers every sleep asked of it.
class SleepRecordingClock : public VirtualClock {
public:
    struct Sleep {
        std::uint64_t atMs;
        unsigned ms;
    };
    void SleepMs(unsigned ms) override {
        m_sleeps.push_back({NowMs(), ms});
        VirtualClock::SleepMs(ms);
    }
    // Sleeps of at least minMs, in order.
    std::vector<Sleep> SleepsOfAtLeast(unsigned minMs) const {
        std::vector<Sleep> result;
        for (const Sleep& sleep : m_sleeps) {
            if (sleep.ms >= minMs) {
                result.push_back(sleep);
            }
        }
        return result;
    }

private:
    std::vector<Sleep> m_sleeps;
};

// The simulated instrument and the bridge backend in force; made per test so
// that each test can choose the instrument's serial number and misbehaviour.
struct SimulatedBridge {
    explicit SimulatedBridge(SimConfig config) : backend(config), use(backend) {}
    CSimBackend backend;
    ScopedBridgeBackend use;
};

// The form view with a note of m_nAveragesDone at each repaint.
class ObservedView : public CWQDView {
public:
    void OnDraw(CDC* pDC) override {
        averagesDoneAtDraw.push_back(GetDocument()->m_nAveragesDone);
        CWQDView::OnDraw(pDC);
    }
    std::vector<int> averagesDoneAtDraw;
};

class ViewTest : public ::testing::Test {
protected:
    ViewTest() {
        doc.OnNewDocument();
        doc.AddView(&view);
        window.SetPaintSurface(&surface);
        view.OnInitialUpdate();
    }
    // Installs a strict simulated instrument with the given configuration.
    CSimInstrument& Attach(SimConfig config = {}) {
        config.strict = true;
        bridge.reset();  // the previous backend goes back before the new one comes
        bridge = std::make_unique<SimulatedBridge>(config);
        return bridge->backend.Instrument();
    }
    CSimInstrument& Instrument() { return bridge->backend.Instrument(); }

    // At atMs of virtual time the user presses Stop: the worker thread that
    // reaches that moment posts the press to this thread and goes on only
    // once the run took it, so that the stop lands at that moment.
    void StopAt(std::uint64_t atMs) {
        clock.At(atMs, [this] {
            host.PostToUserInterface([this] { view.OnStop(); });
            while (view.RunStateNow() == RunState::Running) {
                std::this_thread::yield();
            }
        });
    }

    // Types a number into an edit of the form, and presses Start and waits
    // for the run it began.
    void Type(int id, int value) { window.Type(id, std::to_string(value)); }
    void Start() {
        window.Click(IDC_START);
        view.WaitForRun();
    }

    // The plan a run of the window makes, with that actinic amplitude.
    RunPlan PlanWithActinic(int actinicAmplitude) const {
        RunPlan plan = view.PlanRun();
        plan.settings.actinicAmplitude = actinicAmplitude;
        return plan;
    }
    // One sequence of the plan on an open link, as the run measures it.
    static SequenceOutcome MeasureOn(CUsbPort& port, const RunPlan& plan) {
        RunReports reports;
        reports.sequenceDone = [](const SequenceOutcome&) {};
        return MeasureSequence(port, plan.settings, reports);
    }
    // Both, on a link the run's way opened.
    SequenceOutcome Sequence(int actinicAmplitude) {
        const RunPlan plan = PlanWithActinic(actinicAmplitude);
        CUsbPort port;
        EXPECT_TRUE(OpenInstrumentLink(port, plan.device));
        return MeasureOn(port, plan);
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages()) {
            texts.push_back(message.text);
        }
        return texts;
    }

    ScopedDialogTemplates templates;
    SleepRecordingClock clock;
    ScopedClock useClock{clock};
    HeadlessHost host;
    std::unique_ptr<SimulatedBridge> bridge;
    CWQDDoc doc;
    ObservedView view;
    CRecordingDC surface;
    HeadlessWindow window{view, FindDialogTemplate(IDD_WQD_FORM)};
};

// The read-outs the instrument sent, in order (words from the wire log).
std::vector<SimReadout> ReadoutsOnWire(const CSimInstrument& instrument);

// The value a raw word becomes with offset, scale and sign.
inline double Converted(std::uint16_t word, double offset = 0.0, double scale = 1.0,
                        double sign = 1.0) {
    return (1.0 - word / 65536.0 - offset) * scale * sign;
}
