// A series that loses its instrument, on the simulated instrument in virtual
// time: the bridge unplugged in each phase of a step (programming, train,
// read-out, the period's sleep, the moment an average begins) and plugged
// in again, lost for good, stopped while it is waited for, and a plan that
// does not wait.

#include <gmock/gmock.h>

#include <algorithm>
#include <mutex>

#include "device/sequence_protocol.h"
#include "record/utc_time.h"
#include "tests/series/series_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/stop_phase.h"

namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

constexpr const char* kUnplugged = "The bridge A800c6Jg was unplugged.";
// What the host sends for one sequence of 10 pulses.
constexpr long kBytesPerSequence = 66;
constexpr std::uint64_t kPlugAfterMs = 5000;
// A reopened link settles for 300 ms.
constexpr std::uint64_t kSettleMs = 300;

// Three steps of two averages 10 s apart, 10 pulses 2 ms to 1 s apart: a
// train of some 5 s, then some 5 s of the period's sleep. A first
// separation above 1 ms is what a sequence that cannot read the bridge's
// serial number (revision 0) would change.
std::string Plan(const std::string& more = "", int everyS = 1) {
    return R"({"name": "lost", "settings": {"m_nAverages": 2, "m_nRepetition": 10,
               "m_nSeparationMin": 2000, "m_nSeparationMax": 1000000},
               "steps": [{"repeat": {"count": 3, "every_s": )" +
           std::to_string(everyS) + "}}]" + more + "}";
}

// Where in step 2's second average (the series' fourth sequence) the bridge
// goes; Start: just before it begins, after the sleep's last look at the
// link; Interval: between steps 1 and 2.
enum class Phase { Programming, Train, Readout, Sleep, Start, Interval };

struct LossPhase {
    const char* name;
    Phase phase;
};
void PrintTo(const LossPhase& c, std::ostream* os) {
    *os << c.name;
}

class SeriesReconnectTest : public SeriesTest {
protected:
    // Runs the plan; the bridge goes in phase of step 2's second average (in
    // the sleep: the sleep after its first) and, with plugAfterMs, comes back
    // that long after the loss; with stopAfterMs Stop is pressed that long after it.
    void RunLosing(const std::string& plan, Phase phase, std::optional<std::uint64_t> plugAfterMs,
                   std::optional<std::uint64_t> stopAfterMs = std::nullopt) {
        SeriesReports observer;
        observer.stepStarted = [&, phase](std::size_t index, std::uint64_t startMs, double,
                                          const RunPlan& stepPlan) {
            {
                const std::lock_guard lock(mutex);
                plans.push_back(stepPlan);
            }
            if (index == 0 && phase == Phase::Interval) {
                clock.At(startMs + 20000, [this] { Sim().Unplug(); });
            }
            if (index != 1) {
                return;
            }
            const std::uint64_t trainMs =
                static_cast<std::uint64_t>(PlanSequence(stepPlan.settings).trainUs / 1000);
            const std::uint64_t secondStartMs = startMs + 10000;
            if (phase == Phase::Train) {
                clock.At(secondStartMs + trainMs / 2, [this] { Sim().Unplug(); });
            } else if (phase == Phase::Sleep) {
                clock.At(startMs + (trainMs + 10000) / 2, [this] { Sim().Unplug(); });
            } else if (phase == Phase::Start) {
                clock.At(secondStartMs - 100, [this] { Sim().Unplug(); });
            }
        };
        observer.lost = [&, plugAfterMs, stopAfterMs](std::size_t index, const LinkLoss& loss) {
            {
                const std::lock_guard lock(mutex);
                losses.push_back({index, loss});
                readoutsAtLoss = Sim().Instrument().ReadoutCount();
            }
            if (plugAfterMs) {
                clock.At(loss.lostMs + *plugAfterMs, [this] { Sim().Plug(); });
            }
            if (stopAfterMs) {
                pressedMs = loss.lostMs + *stopAfterMs;
                StopAt(pressedMs);
            }
        };
        observer.back = [&](std::size_t index, const LinkLoss& loss) {
            const std::lock_guard lock(mutex);
            backs.push_back({index, loss});
        };
        run.SetWorkerObserver(observer);
        site.onProgress = [this](const std::string& text, int, int) { progress.push_back(text); };
        // Three sequences before step 2's second, 66 bytes each from the host.
        if (phase == Phase::Programming || phase == Phase::Readout) {
            ArmVanish(phase == Phase::Programming ? 3 * kBytesPerSequence + 20
                                                  : 4 * kBytesPerSequence);
        }
        Run(Prepare(plan));
    }

    // The simulated instrument vanishes once the host sent it that many bytes.
    void ArmVanish(long bytes) {
        vanishing.emplace(SimConfig{.strict = true, .vanishAfter = bytes});
        useVanishing.emplace(*vanishing);
    }
    CSimBackend& Sim() { return vanishing ? *vanishing : sim; }

    // Every average of the step documents is a read-out the instrument sent
    // and the host received, each once, in order, on the step's time axis.
    void ExpectDocumentsHoldWhatWasReceived(int steps, std::optional<int> undelivered) {
        std::vector<SimReadout> received = Sim().Instrument().ReadoutsSent();
        if (undelivered) {
            received.erase(received.begin() + *undelivered);
        }
        ASSERT_EQ(received.size(), static_cast<std::size_t>(2 * steps));
        for (int n = 1; n <= steps; ++n) {
            const auto doc = StepDocument("lost", n);
            ASSERT_TRUE(doc) << n;
            ASSERT_EQ(doc->m_nAveragesDone, 2) << n;
            // Every sequence finds the revision 1 serial number.
            SequenceSettings settings = plans[static_cast<std::size_t>(n - 1)].settings;
            settings.deviceRevision = 1;
            const SequencePlan sequence = PlanSequence(settings);
            for (int i = 0; i < doc->m_nPoints; ++i) {
                ASSERT_EQ(doc->m_dTime[i], sequence.timeAxis[static_cast<std::size_t>(i)])
                    << "step " << n << ", point " << i;
            }
            for (int k = 0; k < 2; ++k) {
                const SequenceValues values =
                    ConvertReadout(received[static_cast<std::size_t>(2 * (n - 1) + k)],
                                   plans[static_cast<std::size_t>(n - 1)].settings)
                        .values;
                for (int i = 0; i < doc->m_nPoints; ++i) {
                    ASSERT_EQ(doc->m_dCurve[k][i], values[static_cast<std::size_t>(i)])
                        << "step " << n << ", average " << k + 1 << ", point " << i;
                }
            }
        }
    }

    struct Reported {
        std::size_t step;
        LinkLoss loss;
    };
    std::mutex mutex;
    std::vector<RunPlan> plans;
    std::vector<Reported> losses;
    std::vector<Reported> backs;
    int readoutsAtLoss = 0;
    std::uint64_t pressedMs = 0;
    std::vector<std::string> progress;
    std::optional<CSimBackend> vanishing;
    std::optional<ScopedBridgeBackend> useVanishing;
};

// The seconds from one detail's time to another's.
double SecondsBetween(const std::string& from, const std::string& to) {
    const auto a = ParseTimestamp(from);
    const auto b = ParseTimestamp(to);
    return a && b ? std::difftime(*b, *a) : -1;
}

class SeriesLossPhaseTest : public SeriesReconnectTest,
                            public ::testing::WithParamInterface<LossPhase> {};

// The bridge goes in a phase of step 2's second average and comes back 5 s
// later: the series completes, every document holds exactly the read-outs
// the host received (the interrupted one measured again), and step 2's
// details record when it was lost, why, and when it was back.
TEST_P(SeriesLossPhaseTest, TheInterruptedAverageIsMeasuredAgainOnceTheInstrumentIsBack) {
    const LossPhase& c = GetParam();
    RunLosing(Plan(), c.phase, kPlugAfterMs);

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete) << site.Outcome()->text;
    EXPECT_THAT(host.Messages(), IsEmpty());
    EXPECT_EQ(Sim().Instrument().ProtocolError(), "");
    ASSERT_EQ(losses.size(), 1u);
    ASSERT_EQ(backs.size(), 1u);
    const LinkLoss& loss = losses[0].loss;
    EXPECT_EQ(losses[0].step, 1u);
    EXPECT_EQ(loss.average, 1);
    EXPECT_EQ(loss.reason, kUnplugged);
    EXPECT_EQ(loss.giveUpMs, loss.lostMs + 600000);
    // Looked for every second: found at the fifth look, then the settle time
    // (and, lost by a sequence, the programming of the average measured
    // again, which takes next to no virtual time).
    EXPECT_GE(backs[0].loss.backMs, loss.lostMs + kPlugAfterMs + kSettleMs);
    EXPECT_LE(backs[0].loss.backMs, loss.lostMs + kPlugAfterMs + kSettleMs + 10);
    EXPECT_THAT(progress, Contains("Instrument lost at step 2, average 2 (the bridge A800c6Jg was "
                                   "unplugged). Waiting for it to come back… 0:00"));
    EXPECT_THAT(progress, Contains("Instrument lost at step 2, average 2 (the bridge A800c6Jg was "
                                   "unplugged). Waiting for it to come back… 0:04"));

    // In the read-out the instrument had sent the words the host did not get.
    ExpectDocumentsHoldWhatWasReceived(
        3, c.phase == Phase::Readout ? std::optional<int>(readoutsAtLoss - 1) : std::nullopt);
    const auto step2 = StepDocument("lost", 2);
    ASSERT_TRUE(step2 && step2->m_details.run);
    const RunDetails& details = *step2->m_details.run;
    EXPECT_EQ(details.outcome, kOutcomeCompleted);
    ASSERT_EQ(details.interruptions.size(), 1u);
    const RunInterruption& interruption = details.interruptions[0];
    EXPECT_EQ(interruption.average, 2);
    EXPECT_EQ(interruption.reason, kUnplugged);
    EXPECT_NEAR(SecondsBetween(interruption.lost, interruption.back), 5.3, 1.0);
    for (int n : {1, 3}) {
        const auto doc = StepDocument("lost", n);
        ASSERT_TRUE(doc && doc->m_details.run);
        EXPECT_THAT(doc->m_details.run->interruptions, IsEmpty()) << n;
    }
    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 4u);
    for (std::size_t row = 1; row <= 3; ++row) {
        EXPECT_EQ(summary[row][4], "complete") << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, SeriesLossPhaseTest,
                         ::testing::Values(LossPhase{"WhileProgramming", Phase::Programming},
                                           LossPhase{"WhileTheTrainRuns", Phase::Train},
                                           LossPhase{"WhileReadingOut", Phase::Readout},
                                           LossPhase{"InThePeriodsSleep", Phase::Sleep},
                                           LossPhase{"AsTheAverageBegins", Phase::Start}),
                         CaseName());

// Lost in the interval before step 2 and back in it: step 2 starts on
// schedule and its document records the interruption, before its first average.
TEST_F(SeriesReconnectTest, ALossBeforeAStepIsRecordedInThatStep) {
    RunLosing(Plan("", 30), Phase::Interval, kPlugAfterMs);

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete) << site.Outcome()->text;
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].step, 1u);
    EXPECT_EQ(losses[0].loss.average, 0);
    ASSERT_EQ(backs.size(), 1u);
    EXPECT_EQ(backs[0].loss.backMs, losses[0].loss.lostMs + kPlugAfterMs + kSettleMs);
    EXPECT_THAT(progress, Contains("Instrument lost at step 2, average 1 (the bridge A800c6Jg was "
                                   "unplugged). Waiting for it to come back… 0:02"));
    ExpectDocumentsHoldWhatWasReceived(3, std::nullopt);
    for (int n = 1; n <= 3; ++n) {
        const auto doc = StepDocument("lost", n);
        ASSERT_TRUE(doc && doc->m_details.run);
        EXPECT_EQ(doc->m_details.run->interruptions.size(), n == 2 ? 1u : 0u) << n;
    }
    const auto step2 = StepDocument("lost", 2);
    const RunInterruption& interruption = step2->m_details.run->interruptions.at(0);
    EXPECT_EQ(interruption.average, 1);
    EXPECT_EQ(interruption.reason, kUnplugged);
    EXPECT_NEAR(SecondsBetween(interruption.lost, interruption.back), 5.3, 1.0);
    // No step started late.
    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 4u);
    for (std::size_t row = 1; row <= 3; ++row) {
        EXPECT_EQ(summary[row].back(), "") << row;
    }
}

// Gone for good: once the wait runs out (at once without one), the series
// stops with its message and keeps everything completed; the step's details
// say why it failed and that the instrument was not back.
TEST_F(SeriesReconnectTest, LostForGoodTheSeriesStopsOnceTheWaitRunsOut) {
    struct Case {
        const char* reconnect;
        std::uint64_t waitMs;
        const char* failure;
    };
    for (const Case& c : {Case{R"(, "reconnect_s": 30)", 30000,
                               "The bridge A800c6Jg was unplugged. It did not come back within "
                               "0:30."},
                          Case{R"(, "reconnect_s": 0)", 0, kUnplugged}}) {
        SCOPED_TRACE(c.reconnect);
        std::filesystem::remove_all(Folder());
        losses.clear();
        std::uint64_t lostMs = 0;
        SeriesReports observer;
        observer.stepStarted = [&](std::size_t index, std::uint64_t startMs, double,
                                   const RunPlan&) {
            if (index == 1) {
                clock.At(startMs + 12000, [this, &lostMs] {
                    lostMs = clock.NowMs();
                    sim.Unplug();
                });
            }
        };
        observer.lost = [&](std::size_t index, const LinkLoss& loss) {
            losses.push_back({index, loss});
        };
        run.SetWorkerObserver(observer);
        Run(Prepare(Plan(c.reconnect)));
        sim.Plug();

        ASSERT_TRUE(site.Outcome());
        EXPECT_EQ(site.Outcome()->end, SeriesEnd::Failed);
        EXPECT_EQ(site.Outcome()->text, std::string(c.failure) +
                                            " The series was stopped after 1 of 3 steps and 1 of "
                                            "2 averages of step 2.");
        EXPECT_EQ(losses.size(), c.waitMs > 0 ? 1u : 0u);
        // The quiet time after the last average stored and the link's close come after it.
        EXPECT_GE(clock.NowMs(), lostMs + c.waitMs);
        EXPECT_LE(clock.NowMs(), lostMs + c.waitMs + 1000);
        const auto step1 = StepDocument("lost", 1);
        ASSERT_TRUE(step1);
        EXPECT_EQ(step1->m_nAveragesDone, 2);
        const auto step2 = StepDocument("lost", 2);
        ASSERT_TRUE(step2 && step2->m_details.run);
        EXPECT_EQ(step2->m_nAveragesDone, 1);
        const RunDetails& details = *step2->m_details.run;
        EXPECT_EQ(details.outcome, kOutcomeFailed);
        EXPECT_EQ(details.failure, c.failure);
        ASSERT_EQ(details.interruptions.size(), c.waitMs > 0 ? 1u : 0u);
        if (c.waitMs > 0) {
            EXPECT_EQ(details.interruptions[0].average, 2);
            EXPECT_EQ(details.interruptions[0].back, "");
        }
        EXPECT_FALSE(StepDocument("lost", 3));
        const auto summary = Summary();
        ASSERT_EQ(summary.size(), 3u);
        EXPECT_EQ(summary[1][4], "complete");
        EXPECT_EQ(summary[2][4], "partial");
    }
}

// Stop while the instrument is waited for ends the series at once; the step
// keeps its completed average and its details the interruption.
TEST_F(SeriesReconnectTest, StopEndsTheWaitAtOnce) {
    RunLosing(Plan(), Phase::Train, std::nullopt, 3000);

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Stopped);
    EXPECT_EQ(site.Outcome()->text,
              "Series stopped after 1 of 3 steps and 1 of 2 averages of step 2.");
    EXPECT_LE(clock.NowMs(), pressedMs + kStopWithinMs);
    EXPECT_THAT(host.Messages(), IsEmpty());
    EXPECT_THAT(backs, IsEmpty());
    const auto step2 = StepDocument("lost", 2);
    ASSERT_TRUE(step2 && step2->m_details.run);
    EXPECT_EQ(step2->m_nAveragesDone, 1);
    EXPECT_EQ(step2->m_details.run->outcome, kOutcomeStopped);
    ASSERT_EQ(step2->m_details.run->interruptions.size(), 1u);
    EXPECT_EQ(step2->m_details.run->interruptions[0].back, "");
    EXPECT_FALSE(StepDocument("lost", 3));
}

}  // namespace
