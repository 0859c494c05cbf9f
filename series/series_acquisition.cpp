#include "series/series_acquisition.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "device/sequence_exchange.h"
#include "framework/clock.h"
#include "series/step_run_plan.h"

namespace {

constexpr std::uint64_t kMsPerSecond = 1000;

std::uint64_t Milliseconds(double seconds) {
    return static_cast<std::uint64_t>(std::llround(seconds * kMsPerSecond));
}

}  // namespace

int MeasureSeriesSteps(CUsbPort& port, const ResolvedSeries& series, std::size_t first,
                       const DeviceChoice& device, const std::stop_token& stop,
                       const SeriesReports& reports) {
    // The revision the instrument's serial number told carries over from
    // step to step, as it does from average to average.
    int deviceRevision = -1;
    RunReports run = reports.run;
    run.sequenceDone = [&deviceRevision, &reports](const SequenceOutcome& outcome) {
        deviceRevision = outcome.deviceRevision;
        reports.run.sequenceDone(outcome);
    };
    // The repeat whose runs are being measured: when its run of that index started.
    struct RepeatOrigin {
        std::uint64_t startMs;
        int index;
    };
    std::optional<RepeatOrigin> origin;
    // A step's last average is confirmed by the next step's first sequence,
    // so that the steps follow each other without a wait of their own.
    CLinkAcquisition link(port, stop);
    int result = kSequenceOk;
    for (std::size_t index = first; index < series.steps.size() && result == kSequenceOk; ++index) {
        const SeriesStep& step = series.steps[index];
        const std::uint64_t now = AfxClock().NowMs();
        const bool onSchedule = step.repeat && step.repeat->index > 0 && origin;
        const std::uint64_t target =
            onSchedule ? origin->startMs + Milliseconds((step.repeat->index - origin->index) *
                                                        step.repeat->everyS)
                       : now + Milliseconds(step.waitS);
        const double lateS =
            onSchedule && now > target ? static_cast<double>(now - target) / kMsPerSecond : 0.0;
        result = link.WaitUntil(target, [&reports, index](unsigned secondsLeft) {
            reports.waiting(index, secondsLeft);
        });
        if (result != kSequenceOk) {
            break;
        }
        const std::uint64_t startMs = AfxClock().NowMs();
        if (step.repeat && !onSchedule) {
            // The schedule counts from the first of the repeat's runs measured here.
            origin = RepeatOrigin{startMs, step.repeat->index};
        }
        const RunPlan plan = MakeRunPlan(step.settings, series.options, deviceRevision, device);
        result = link.Measure(
            plan, run,
            [&reports, index, startMs, lateS, plan] {
                reports.stepStarted(index, startMs, lateS, plan);
            },
            [&reports, index](int stepResult) { reports.stepEnded(index, stepResult); });
    }
    return link.Close(result);
}
