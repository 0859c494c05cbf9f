// A run that follows its data, in virtual time on the strict simulated
// instrument: the live fit after each average, off the user-interface
// thread; the figure it shows; a run that stops when precise at the first
// average that meets its target and never before the third, one whose
// averages come first, and what the details keep; a Stop while a fit is
// under way.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/document_run.h"
#include "acquisition/run_values.h"
#include "analysis/fit_weights.h"
#include "analysis/precise_figure.h"
#include "framework/clock.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/support/case_name.h"
#include "tests/support/sim_bridge.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sample's fast relaxation (150 µs) over 40 probing flashes up to 2 ms.
constexpr int kPulses = 60;
constexpr int kSeparationMax = 20000;

class PreciseRunTest : public ::testing::Test {
protected:
    PreciseRunTest() {
        doc.OnNewDocument();
        DocumentRunHooks hooks;
        hooks.averageStored = [this](CWQDDoc& d) { stored.push_back(d.m_nAveragesDone); };
        hooks.liveFitted = [this](const DocumentFitResult& result) {
            fitted.push_back(result.data->m_nAveragesDone);
            lastFit = result;
        };
        hooks.figure = [this](const std::string& text) {
            figures.push_back(text);
            if (run.Figure()) {
                relative[run.AveragesStored()] = run.Figure()->Relative();
            }
        };
        hooks.ended = [this](CWQDDoc&, const RunOutcome& outcome) { outcomes.push_back(outcome); };
        run.SetHooks(hooks);
    }

    // A fresh instrument: the same seed measures the same data again.
    void Attach() {
        bridge.reset();
        bridge = std::make_unique<SimBridge>(SimConfig{.strict = true, .seed = 7});
        stored.clear();
        fitted.clear();
        figures.clear();
        relative.clear();
        outcomes.clear();
    }

    RunPlan Plan(int averages) const {
        RunValues values = RunValuesOf(doc);
        values.m_nAverages = averages;
        values.m_nRepetition = 1;
        values.m_nPulses = kPulses;
        values.m_nSeparationMax = kSeparationMax;
        return MakeRunPlan(values, RunOptions{}, -1, DeviceChoice{});
    }

    static PrecisionTarget Tau1(double relativeSe) {
        return PrecisionTarget{PreciseFigure::Tau, 1, 2, 0, relativeSe};
    }

    RunOutcome Measure(int averages, const PrecisionTarget& target, RunPlan plan = {}) {
        Attach();
        RunFollowing following;
        following.figure = target;
        following.untilPrecise = true;
        if (plan.pulses == 0) {
            plan = Plan(averages);
        }
        run.Start(doc, plan, following);
        run.Wait();
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.empty() ? RunOutcome{} : outcomes.back();
    }

    VirtualClock clock;
    ScopedClock useClock{clock};
    HeadlessHost host;
    std::unique_ptr<SimBridge> bridge;
    CWQDDoc doc;
    std::vector<int> stored;
    std::vector<int> fitted;
    std::optional<DocumentFitResult> lastFit;
    std::vector<std::string> figures;
    // The figure's relative standard error after each number of averages.
    std::map<int, double> relative;
    std::vector<RunOutcome> outcomes;
    DocumentRun run;
};

// The first average, from the third on, whose figure meets target.
int FirstMeeting(const std::map<int, double>& relative, double target) {
    for (const auto& [averages, r] : relative) {
        if (averages >= kMinPreciseAverages && r <= target) {
            return averages;
        }
    }
    return 0;
}

TEST_F(PreciseRunTest, StopsAtTheFirstAverageThatMeetsTheTargetAndKeepsItsFit) {
    // A target no run meets: every average is measured, each one's figure known.
    const RunOutcome all = Measure(10, Tau1(1e-6));
    ASSERT_EQ(all.end, RunEnd::Completed);
    const std::map<int, double> known = relative;
    // Every average's figure is known before the next is measured.
    ASSERT_EQ(known.size(), 10u);
    // Met first at the fifth average (the data of seed 7 fall so): the run
    // must go past the third and stop before the last.
    const double target = std::ceil(known.at(5) * 1000) / 1000;
    const int expected = FirstMeeting(known, target);
    ASSERT_GT(expected, kMinPreciseAverages);
    ASSERT_LT(expected, 10);

    const RunOutcome outcome = Measure(10, Tau1(target));
    EXPECT_EQ(outcome.end, RunEnd::Precise);
    EXPECT_EQ(outcome.averagesStored, expected);
    EXPECT_EQ(doc.m_nAveragesDone, expected);
    EXPECT_EQ(stored.back(), expected);
    // The sample saw no flash for an average that was not kept.
    EXPECT_EQ(bridge->backend.Instrument().StartCount(), expected);
    EXPECT_EQ(bridge->backend.Instrument().ProtocolError(), "");
    EXPECT_TRUE(host.Messages().empty());

    // The figure reported is the fit of the document as it was kept.
    const ExpFitOutcome final = FitDocument(doc, TargetFitJob(Tau1(target)).request);
    ASSERT_TRUE(final.Ok());
    const FigureValue tau1{final.fit.components[0].tau.value,
                           final.fit.components[0].tau.standardError};
    ASSERT_TRUE(run.Figure());
    EXPECT_DOUBLE_EQ(run.Figure()->value, tau1.value);
    EXPECT_DOUBLE_EQ(run.Figure()->standardError, tau1.standardError);
    EXPECT_EQ(outcome.text, "Precise enough after " + std::to_string(expected) +
                                " of 10 averages: " + FigureProgressText(Tau1(target), tau1) + ".");
    EXPECT_EQ(figures.back(), FigureProgressText(Tau1(target), tau1));

    ASSERT_TRUE(doc.m_details.run);
    const RunDetails& details = *doc.m_details.run;
    EXPECT_EQ(details.outcome, kOutcomePrecise);
    EXPECT_EQ(details.averagesDone, expected);
    EXPECT_EQ(details.averagesPlanned, 10);
    ASSERT_TRUE(details.until);
    EXPECT_EQ(details.until->figure, "tau1");
    EXPECT_EQ(details.until->components, 2);
    EXPECT_FALSE(details.until->timeUs);
    EXPECT_EQ(details.until->relativeSe, target);
    EXPECT_EQ(details.until->value, tau1.value);
    EXPECT_EQ(details.until->standardError, tau1.standardError);
    EXPECT_EQ(details.until->end, kUntilPrecise);
}

struct EarlyCase {
    const char* name;
    PrecisionTarget target;
    // A train longer than the repetition period: each average is confirmed
    // by the next one's start check, where the decision then stops the run.
    bool longTrain = false;
};

class PreciseRunEarlyTest : public PreciseRunTest,
                            public ::testing::WithParamInterface<EarlyCase> {};

// A target so loose that the first averages meet it: the run still takes three.
TEST_P(PreciseRunEarlyTest, NeverStopsBeforeTheThirdAverage) {
    RunPlan plan = Plan(10);
    if (GetParam().longTrain) {
        RunValues values = RunValuesOf(doc);
        values.m_nAverages = 10;
        values.m_nRepetition = 1;
        values.m_nPulses = 250;
        values.m_nSeparationMax = 1000000;
        plan = MakeRunPlan(values, RunOptions{}, -1, DeviceChoice{});
    }
    const RunOutcome outcome = Measure(10, GetParam().target, plan);
    EXPECT_EQ(outcome.end, RunEnd::Precise);
    EXPECT_EQ(outcome.averagesStored, kMinPreciseAverages);
    EXPECT_EQ(bridge->backend.Instrument().StartCount(), kMinPreciseAverages);
    // A figure before the third already met the target.
    ASSERT_TRUE(relative.count(2));
    EXPECT_LE(relative.at(2), GetParam().target.relativeSe);
}

INSTANTIATE_TEST_SUITE_P(Figures, PreciseRunEarlyTest,
                         ::testing::Values(EarlyCase{"Tau1", {PreciseFigure::Tau, 1, 2, 0, 0.9}},
                                           EarlyCase{"Readout",
                                                     {PreciseFigure::Readout, 1, 1, 1000, 0.9}},
                                           EarlyCase{"ReadoutDecidedAtTheNextStart",
                                                     {PreciseFigure::Readout, 1, 1, 1000, 0.9},
                                                     true}),
                         CaseName());

TEST_F(PreciseRunTest, TheFormsAveragesFirstSaySoInTheOutcomeAndTheDetails) {
    for (const int averages : {10, 2}) {
        const RunOutcome outcome = Measure(averages, Tau1(1e-6));
        EXPECT_EQ(outcome.end, RunEnd::Completed);
        EXPECT_EQ(outcome.averagesStored, averages);
        ASSERT_TRUE(run.Figure()) << averages;
        EXPECT_EQ(outcome.text, "All " + std::to_string(averages) +
                                    " averages done, not precise enough: " +
                                    FigureProgressText(Tau1(1e-6), run.Figure()) + ".");
        ASSERT_TRUE(doc.m_details.run);
        EXPECT_EQ(doc.m_details.run->outcome, kOutcomeCompleted);
        ASSERT_TRUE(doc.m_details.run->until);
        EXPECT_EQ(doc.m_details.run->until->end, kUntilAveragesDone);
        EXPECT_EQ(doc.m_details.run->until->value, run.Figure()->value);
    }
}

TEST_F(PreciseRunTest, TheReadoutIsTheRunningAverageAtTheNearestPointWithItsStandardError) {
    const PrecisionTarget target{PreciseFigure::Readout, 1, 1, 1000, 0.05};
    const RunOutcome outcome = Measure(10, target);
    ASSERT_TRUE(run.Figure());
    // The point nearest 1000 µs.
    int nearest = 0;
    for (int i = 1; i < doc.m_nPoints; ++i) {
        if (std::abs(doc.m_dTime[i] - 1000) < std::abs(doc.m_dTime[nearest] - 1000)) {
            nearest = i;
        }
    }
    EXPECT_EQ(run.Figure()->value, doc.m_dAverage[nearest]);
    EXPECT_EQ(run.Figure()->standardError, AverageStandardErrors(doc)[nearest]);
    EXPECT_EQ(outcome.end, FirstMeeting(relative, 0.05) ? RunEnd::Precise : RunEnd::Completed);
    EXPECT_EQ(outcome.averagesStored,
              FirstMeeting(relative, 0.05) ? FirstMeeting(relative, 0.05) : 10);
    // Without a live fit to wait for, none is made.
    EXPECT_THAT(fitted, IsEmpty());
    ASSERT_TRUE(doc.m_details.run && doc.m_details.run->until);
    EXPECT_EQ(doc.m_details.run->until->figure, "readout");
    EXPECT_EQ(doc.m_details.run->until->timeUs, 1000);
    EXPECT_EQ(doc.m_details.run->until->components, 0);
}

// Without a target the run never waits for its live fit: a fit that a later
// average overtook is dropped, and the last one fits the data as they ended.
TEST_F(PreciseRunTest, TheLiveFitFollowsTheAveragesOffTheUserInterfaceThread) {
    Attach();
    std::mutex mutex;
    std::vector<std::thread::id> fitThreads;
    const ScopedLiveFitter fitter([&](const CWQDDoc& data, const DocumentFitJob& job) {
        {
            const std::lock_guard lock(mutex);
            fitThreads.push_back(std::this_thread::get_id());
        }
        return FitDocumentAsAsked(data, job);
    });
    RunFollowing following;
    following.liveFit = TargetFitJob(Tau1(0.02));
    following.figure = Tau1(0.02);
    run.Start(doc, Plan(10), following);
    run.Wait();
    host.ProcessUntil([this] { return !fitted.empty() && fitted.back() == 10; });

    EXPECT_THAT(stored, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_LE(fitted.size(), 10u);
    EXPECT_TRUE(std::is_sorted(fitted.begin(), fitted.end()));
    const std::lock_guard lock(mutex);
    EXPECT_THAT(fitThreads, Each(::testing::Ne(std::this_thread::get_id())));
    ASSERT_TRUE(lastFit && lastFit->outcome && lastFit->outcome->Ok());
    EXPECT_EQ(lastFit->outcome->fit.components[0].tau.value,
              FitDocument(doc, following.liveFit->request).fit.components[0].tau.value);
    EXPECT_EQ(outcomes.back().end, RunEnd::Completed);
    EXPECT_EQ(outcomes.back().text, "");
    // The figure without a target.
    EXPECT_EQ(figures.back(), FigureText(Tau1(0.02), run.Figure()));
    EXPECT_FALSE(doc.m_details.run->until);
}

// A fit held on its thread until the test lets it go.
class HeldFits {
public:
    LiveFitter Fitter() {
        return [this](const CWQDDoc& doc, const DocumentFitJob& job) {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            return FitDocumentAsAsked(doc, job);
        };
    }
    void WaitUntilEntered(int count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this, count] { return m_entered >= count; });
    }
    void Release() {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_released = false;
};

// Stop while the fit that the run waits for is under way: the run ends at
// once, as stopped, and the fit's outcome still comes.
TEST_F(PreciseRunTest, StopDuringAFitEndsTheRunWithoutWaitingForIt) {
    Attach();
    HeldFits held;
    std::optional<ScopedLiveFitter> fitter(std::in_place, held.Fitter());
    RunFollowing following;
    following.figure = Tau1(1e-6);
    following.untilPrecise = true;
    run.Start(doc, Plan(10), following);
    // The fit of the first average is held, and the run waits for it; Stop
    // ends that wait.
    host.ProcessUntil([&] { return run.AveragesStored() == 1; });
    held.WaitUntilEntered(1);
    run.RequestStop();
    run.Wait();

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, RunEnd::Stopped);
    EXPECT_EQ(outcomes[0].text, "Stopped after 1 of 10 averages.");
    EXPECT_EQ(bridge->backend.Instrument().StartCount(), 1);
    EXPECT_THAT(fitted, IsEmpty());
    ASSERT_TRUE(doc.m_details.run && doc.m_details.run->until);
    EXPECT_EQ(doc.m_details.run->outcome, kOutcomeStopped);
    EXPECT_EQ(doc.m_details.run->until->end, "");

    held.Release();
    host.ProcessUntil([&] { return !fitted.empty(); });
    EXPECT_THAT(fitted, ElementsAre(1));
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(run.Figure());
    fitter.reset();
}

}  // namespace
