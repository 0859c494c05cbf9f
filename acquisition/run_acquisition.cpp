#include "acquisition/run_acquisition.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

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
// or undefined ratio). The first sequence's start check confirms what the
// link carried before (confirmedBefore); the background sequence is
// confirmed by the measured one's.
int MeasureAverage(CUsbPort& port, RunPlan& plan, const RunReports& reports,
                   MeasuredAverage& average, const std::function<void()>& confirmedBefore) {
    // The sequence's traces (revision, first separation) carry over to the next.
    auto measure = [&](int actinicAmplitude, const std::function<void()>& confirmedInStep) {
        SequenceSettings settings = plan.settings;
        settings.actinicAmplitude = actinicAmplitude;
        SequenceOutcome outcome = MeasureSequence(port, settings, reports, confirmedInStep);
        plan.settings.deviceRevision = outcome.deviceRevision;
        plan.settings.separationMin = outcome.plan.separationMin;
        return outcome;
    };
    std::array<double, kMaxPoints> background{};
    if (plan.backgroundCompensation) {
        const SequenceOutcome outcome = measure(0, confirmedBefore);
        if (outcome.result != kSequenceOk) {
            return outcome.result;
        }
        average.background.emplace();
        TakeReadout(outcome, background.data(), *average.background);
    }
    const SequenceOutcome outcome = measure(
        plan.settings.actinicAmplitude, plan.backgroundCompensation ? nullptr : confirmedBefore);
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

}  // namespace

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
                                const RunReports& reports,
                                const std::function<void()>& confirmedInStep) {
    SequenceOutcome outcome = ExchangeSequence(port, settings, confirmedInStep);
    if (outcome.trainEndsMs != 0) {
        g_trainEndsMs.store(outcome.trainEndsMs);
    }
    reports.sequenceDone(outcome);
    return outcome;
}

CLinkAcquisition::CLinkAcquisition(CUsbPort& port, const std::stop_token& stop)
    : m_port(port), m_stop(stop) {}

int CLinkAcquisition::Measure(const RunPlan& plan, const RunReports& reports,
                              std::function<void()> begun, std::function<void(int)> ended) {
    const auto run = std::make_shared<Run>();
    run->plan = plan;
    run->reports = reports;
    run->begun = std::move(begun);
    run->ended = std::move(ended);
    int result = WaitForInstrument(m_port, m_stop) ? kSequenceOk : kSequenceStopped;
    std::uint64_t nextStartMs = 0;
    for (int k = 0; k < run->plan.averages && result == kSequenceOk; ++k) {
        if (k > 0) {
            result = WaitUntil(nextStartMs, [&run, k](unsigned secondsLeft) {
                run->reports.waiting(k, secondsLeft);
            });
            if (result != kSequenceOk) {
                break;
            }
        }
        // The repetition period counts from the start of this average's
        // sequences; what they took is not waited again.
        const std::uint64_t startMs = AfxClock().NowMs();
        result = TakeAverage(run, k, false);
        nextStartMs =
            startMs + static_cast<std::uint64_t>(std::max(run->plan.repetitionS, 0)) * kMsPerSecond;
    }
    run->result = result;
    EndIfOver(*run);
    return result;
}

int CLinkAcquisition::TakeAverage(const std::shared_ptr<Run>& run, int index, bool again) {
    for (;;) {
        // The average is reported as measuring once the link confirmed what
        // it carried before: at once, or at this average's start check.
        auto announce = [&run, index] {
            if (run->begun) {
                std::exchange(run->begun, {})();
            }
            run->started = true;
            run->reports.measuring(index);
        };
        std::function<void()> confirmedBefore;
        if (m_unconfirmed) {
            confirmedBefore = [this, &announce] {
                Confirm();
                announce();
            };
        } else {
            announce();
        }
        MeasuredAverage average;
        average.index = index;
        const int result =
            MeasureAverage(m_port, run->plan, run->reports, average, confirmedBefore);
        if (result == kSequenceOutOfStep && m_unconfirmed) {
            // A byte waited at this average's start check: the read-out
            // before it was shifted.
            if (const int before = MeasureAgain(); before != kSequenceOk) {
                return before;
            }
            continue;
        }
        if (result == kSequenceOutOfStep && !again) {
            m_port.Purge();
            again = true;
            continue;
        }
        if (result == kSequenceOk) {
            m_unconfirmed = Unconfirmed{run, average, AfxClock().NowMs(), again};
        }
        return result;
    }
}

int CLinkAcquisition::WaitUntil(std::uint64_t untilMs,
                                const std::function<void(unsigned)>& waiting) {
    // A wait shorter than the quiet time leaves the confirmation to the
    // link's next use.
    while (m_unconfirmed && AfxClock().NowMs() < untilMs) {
        const std::uint64_t quietEndMs = m_unconfirmed->readoutMs + kReadoutQuietMs;
        if (!LinkQuietUntil(m_port, std::min(quietEndMs, untilMs))) {
            if (const int result = MeasureAgain(); result != kSequenceOk) {
                return result;
            }
        } else if (quietEndMs <= untilMs) {
            Confirm();
        }
    }
    for (std::uint64_t now = AfxClock().NowMs(); now < untilMs; now = AfxClock().NowMs()) {
        const std::uint64_t left = untilMs - now;
        waiting(static_cast<unsigned>((left + kMsPerSecond - 1) / kMsPerSecond));
        const std::uint64_t slice = left % kMsPerSecond == 0 ? kMsPerSecond : left % kMsPerSecond;
        if (!AfxClock().SleepUnlessStopped(static_cast<unsigned>(slice), m_stop)) {
            return kSequenceStopped;
        }
    }
    return m_stop.stop_requested() ? kSequenceStopped : kSequenceOk;
}

int CLinkAcquisition::Close(int result) {
    while (m_unconfirmed) {
        if (LinkQuietUntil(m_port, m_unconfirmed->readoutMs + kReadoutQuietMs)) {
            Confirm();
        } else if (result == kSequenceOk) {
            result = MeasureAgain();
        } else {
            Discard(result);
        }
    }
    return result;
}

int CLinkAcquisition::MeasureAgain() {
    const Unconfirmed shifted = std::move(*m_unconfirmed);
    m_unconfirmed.reset();
    int result = kSequenceOutOfStep;
    if (m_stop.stop_requested()) {
        result = kSequenceStopped;
    } else if (!shifted.measuredAgain) {
        m_port.Purge();
        result = TakeAverage(shifted.run, shifted.average.index, true);
    }
    // A run that is still measuring ends with what its Measure returns.
    if (result != kSequenceOk && shifted.run->result) {
        shifted.run->result = result;
        EndIfOver(*shifted.run);
    }
    return result;
}

void CLinkAcquisition::Confirm() {
    const Unconfirmed confirmed = std::move(*m_unconfirmed);
    m_unconfirmed.reset();
    confirmed.run->reports.averageDone(confirmed.average);
    EndIfOver(*confirmed.run);
}

void CLinkAcquisition::Discard(int result) {
    const std::shared_ptr<Run> run = m_unconfirmed->run;
    m_unconfirmed.reset();
    run->result = result;
    EndIfOver(*run);
}

void CLinkAcquisition::EndIfOver(Run& run) {
    const bool waiting = m_unconfirmed && m_unconfirmed->run.get() == &run;
    if (run.started && run.result && run.ended && !waiting) {
        std::exchange(run.ended, {})(*run.result);
    }
}

int AcquireAverages(CUsbPort& port, const RunPlan& plan, const std::stop_token& stop,
                    const RunReports& reports) {
    CLinkAcquisition link(port, stop);
    return link.Close(link.Measure(plan, reports));
}
