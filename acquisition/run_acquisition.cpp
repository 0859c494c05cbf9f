#include "acquisition/run_acquisition.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "framework/clock.h"

namespace {

// When a train that a stop left running is over (AfxClock()); 0 when none.
std::atomic<std::uint64_t> g_trainEndsMs{0};

constexpr unsigned kMsPerSecond = 1000;
// How much later than planned a train may end before the instrument counts
// as not finishing it.
constexpr std::uint64_t kTrainEndSlackMs = 2000;

// Copies a successful outcome's values and range.
void TakeReadout(const SequenceOutcome& outcome, double* values, ValueRange& range) {
    std::copy(outcome.readout.values.begin(), outcome.readout.values.end(), values);
    range = {outcome.readout.minimum, outcome.readout.maximum};
}

// One average's sequences: with background compensation the same sequence
// without actinic flash first, the measured curve divided by it (its range
// is that of the undivided curve; a zero background sample gives an infinite
// or undefined ratio).
int MeasureAverage(CUsbPort& port, RunPlan& plan, const RunReports& reports,
                   MeasuredAverage& average) {
    // The sequence's traces (revision, first separation) carry over to the next.
    auto measure = [&](int actinicAmplitude) {
        SequenceSettings settings = plan.settings;
        settings.actinicAmplitude = actinicAmplitude;
        SequenceOutcome outcome = MeasureSequence(port, settings, reports);
        plan.settings.deviceRevision = outcome.deviceRevision;
        plan.settings.separationMin = outcome.plan.separationMin;
        return outcome;
    };
    std::array<double, kMaxPoints> background{};
    if (plan.backgroundCompensation) {
        const SequenceOutcome outcome = measure(0);
        if (outcome.result != kSequenceOk) {
            return outcome.result;
        }
        average.background.emplace();
        TakeReadout(outcome, background.data(), *average.background);
    }
    const SequenceOutcome outcome = measure(plan.settings.actinicAmplitude);
    if (outcome.result != kSequenceOk) {
        return outcome.result;
    }
    TakeReadout(outcome, average.row.data(), average.signal);
    WriteTimeAxis(outcome.plan, average.time.data());
    average.serialNumber = outcome.serialNumber;
    average.deviceRevision = outcome.deviceRevision;
    if (plan.backgroundCompensation) {
        for (int i = 0; i < plan.pulses; ++i) {
            average.row[static_cast<std::size_t>(i)] /= background[static_cast<std::size_t>(i)];
        }
    }
    return kSequenceOk;
}

// An average whose answers fell out of step is discarded; after a purge of
// the link its sequences run once more.
int MeasureAverageInStep(CUsbPort& port, RunPlan& plan, const RunReports& reports,
                         MeasuredAverage& average) {
    const int result = MeasureAverage(port, plan, reports, average);
    if (result != kSequenceOutOfStep) {
        return result;
    }
    port.Purge();
    average.background.reset();
    return MeasureAverage(port, plan, reports, average);
}

}  // namespace

bool SleepUntil(std::uint64_t targetMs, const std::stop_token& stop,
                const std::function<void(unsigned secondsLeft)>& eachSecond) {
    for (std::uint64_t now = AfxClock().NowMs(); now < targetMs; now = AfxClock().NowMs()) {
        const std::uint64_t left = targetMs - now;
        eachSecond(static_cast<unsigned>((left + kMsPerSecond - 1) / kMsPerSecond));
        const std::uint64_t slice = left % kMsPerSecond == 0 ? kMsPerSecond : left % kMsPerSecond;
        if (!AfxClock().SleepUnlessStopped(static_cast<unsigned>(slice), stop)) {
            return false;
        }
    }
    return !stop.stop_requested();
}

void WriteTimeAxis(const SequencePlan& plan, double* time) {
    const std::size_t count = std::min(plan.timeAxis.size(), static_cast<std::size_t>(kMaxPoints));
    std::copy_n(plan.timeAxis.begin(), count, time);
}

bool WaitForInstrument(CUsbPort& port, const std::stop_token& stop) {
    const std::uint64_t trainEnds = g_trainEndsMs.load();
    if (trainEnds == 0) {
        return true;
    }
    const std::uint64_t now = AfxClock().NowMs();
    if (now < trainEnds &&
        !AfxClock().SleepUnlessStopped(static_cast<unsigned>(trainEnds - now), stop)) {
        return false;
    }
    // The instrument's own timing of the train may run a little longer than
    // the plan's: its end byte tells, within the slack a sequence allows.
    while (port.GetQueueStatus() == 0 && AfxClock().NowMs() < trainEnds + kTrainEndSlackMs) {
        if (!AfxClock().SleepUnlessStopped(1, stop)) {
            return false;
        }
    }
    port.Purge();
    g_trainEndsMs.store(0);
    return true;
}

SequenceOutcome MeasureSequence(CUsbPort& port, const SequenceSettings& settings,
                                const RunReports& reports) {
    SequenceOutcome outcome = ExchangeSequence(port, settings);
    if (outcome.trainEndsMs != 0) {
        g_trainEndsMs.store(outcome.trainEndsMs);
    }
    reports.sequenceDone(outcome);
    return outcome;
}

int AcquireAverages(CUsbPort& port, RunPlan plan, const std::stop_token& stop,
                    const RunReports& reports) {
    if (!WaitForInstrument(port, stop)) {
        return kSequenceStopped;
    }
    double pauseMs = 0.0;
    for (int k = 0; k < plan.averages; ++k) {
        // The pause before the next average, reported once a second.
        if (pauseMs > 0 &&
            !SleepUntil(AfxClock().NowMs() + static_cast<std::uint64_t>(pauseMs), stop,
                        [&reports, k](unsigned secondsLeft) { reports.waiting(k, secondsLeft); })) {
            return kSequenceStopped;
        }
        reports.measuring(k);
        const std::uint64_t start = AfxClock().NowMs();
        MeasuredAverage average;
        average.index = k;
        if (const int result = MeasureAverageInStep(port, plan, reports, average);
            result != kSequenceOk) {
            return result;
        }
        reports.averageDone(average);
        // The repetition period counts from the start of this average's
        // sequences; what they took is not waited again.
        const double elapsedS = static_cast<double>(AfxClock().NowMs() - start) / 1000.0;
        pauseMs = (plan.repetitionS - elapsedS) * 1000.0;
    }
    return kSequenceOk;
}
