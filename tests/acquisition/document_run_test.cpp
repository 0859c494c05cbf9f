// A run into a document, in virtual time on the strict simulated instrument
// without a window: the averages stored with the details, what the hooks
// are told, a stop in each phase of a run (programming, train, read-out,
// pause), a failure, a link that does not open, the offset calibration, and
// the steps of a longer run measured on its link.

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/document_run.h"
#include "acquisition/offset_calibration.h"
#include "acquisition/run_values.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"
#include "framework/clock.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/support/case_name.h"
#include "tests/support/stop_phase.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DocumentRunTest : public ::testing::Test {
protected:
    DocumentRunTest() {
        doc.OnNewDocument();
        run.SetHooks(Recording());
    }

    void Attach(SimConfig config = {}) {
        config.strict = true;
        bridge.reset();
        bridge = std::make_unique<Bridge>(config);
    }

    // The new document's settings with averages taken repetitionS apart.
    RunPlan Plan(int averages, int repetitionS, int pulses = 10, int separationMax = 1000) const {
        RunValues values = RunValuesOf(doc);
        values.m_nAverages = averages;
        values.m_nRepetition = repetitionS;
        values.m_nPulses = pulses;
        values.m_nSeparationMax = separationMax;
        return MakeRunPlan(values, RunOptions{}, -1, DeviceChoice{});
    }

    // Everything the hooks are told, in order.
    DocumentRunHooks Recording() {
        DocumentRunHooks hooks;
        hooks.sequenceDone = [this](int revision, int) { revisions.push_back(revision); };
        hooks.progress = [this](const std::string& text, int, int) { progress.push_back(text); };
        hooks.averageStored = [this](CWQDDoc& d) {
            stored.push_back(d.m_nAveragesDone);
            measuringInto.push_back(DocumentRun::Into(d) == &run);
        };
        hooks.ended = [this](CWQDDoc& d, const RunOutcome& outcome) {
            EXPECT_EQ(&d, &doc);
            EXPECT_EQ(DocumentRun::Into(d), nullptr);
            outcomes.push_back(outcome);
        };
        return hooks;
    }

    // At atMs of virtual time the user presses Stop; the worker that reaches
    // that moment waits until the run took it.
    void StopAt(std::uint64_t atMs) {
        clock.At(atMs, [this] {
            host.PostToUserInterface([this] { run.RequestStop(); });
            while (run.State() == RunState::Running) {
                std::this_thread::yield();
            }
        });
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages()) {
            texts.push_back(message.text);
        }
        return texts;
    }

    struct Bridge {
        explicit Bridge(SimConfig config) : backend(config), use(backend) {}
        CSimBackend backend;
        ScopedBridgeBackend use;
    };

    VirtualClock clock;
    ScopedClock useClock{clock};
    HeadlessHost host;
    std::unique_ptr<Bridge> bridge;
    CWQDDoc doc;
    std::vector<int> revisions;
    std::vector<std::string> progress;
    std::vector<int> stored;
    std::vector<bool> measuringInto;
    std::vector<RunOutcome> outcomes;
    DocumentRun run;
};

TEST_F(DocumentRunTest, StoresEachAverageWithTheDetailsAndSaysHowItEnded) {
    Attach();
    run.Start(doc, Plan(3, 1));
    EXPECT_EQ(DocumentRun::Into(doc), &run);
    run.Wait();

    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_THAT(stored, ElementsAre(1, 2, 3));
    EXPECT_THAT(measuringInto, ElementsAre(true, true, true));
    EXPECT_THAT(revisions, ElementsAre(1, 1, 1));
    EXPECT_THAT(progress, Contains("Measuring average 2 of 3…"));
    EXPECT_THAT(progress, Contains("Average 1 of 3 · next in 1 s"));
    EXPECT_EQ(progress.back(), "");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, RunEnd::Completed);
    EXPECT_EQ(outcomes[0].averagesStored, 3);
    EXPECT_EQ(outcomes[0].text, "");
    EXPECT_EQ(DocumentRun::Into(doc), nullptr);
    EXPECT_FALSE(bridge->backend.IsOpen());

    EXPECT_EQ(doc.m_nAveragesDone, 3);
    EXPECT_EQ(doc.m_nPoints, 10);
    EXPECT_TRUE(doc.IsModified());
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(doc.m_dAverage[i],
                         (doc.m_dCurve[0][i] + doc.m_dCurve[1][i] + doc.m_dCurve[2][i]) / 3);
    }
    ASSERT_TRUE(doc.m_details.run);
    const RunDetails& details = *doc.m_details.run;
    EXPECT_EQ(details.device, "ftdi");
    EXPECT_EQ(details.serialNumber, kRevision1SerialNumber);
    EXPECT_EQ(details.revision, 1);
    EXPECT_EQ(details.averagesPlanned, 3);
    EXPECT_EQ(details.averagesDone, 3);
    EXPECT_EQ(details.outcome, kOutcomeCompleted);
    EXPECT_NE(details.started, "");
    EXPECT_NE(details.ended, "");
    EXPECT_EQ(doc.m_details.programName, "WQD");
}

TEST_F(DocumentRunTest, WarnsOfAConversionAfterTheIntegrationResetAndGoesOn) {
    Attach();
    doc.m_bAdcSampleLock = false;
    doc.m_dAdcTime = 5.0;
    doc.m_nProbeDuration = 4;
    run.Start(doc, Plan(1, 1));
    run.Wait();
    EXPECT_THAT(MessageTexts(),
                ElementsAre("WARNING: A/D conversion will occur after integration reset."));
    EXPECT_EQ(doc.m_nAveragesDone, 1);
}

class DocumentRunStopTest : public DocumentRunTest,
                            public ::testing::WithParamInterface<StopPhase> {};

TEST_P(DocumentRunStopTest, KeepsTheCompletedAveragesAndSaysSo) {
    const StopPhase& c = GetParam();
    Attach(c.config);
    const std::uint64_t started = clock.NowMs();
    StopAt(started + c.stopAtMs);
    run.Start(doc, Plan(3, c.repetition, c.pulses, c.separationMax));
    run.Wait();

    EXPECT_LE(clock.NowMs(), started + c.stopAtMs + kStopWithinMs);
    EXPECT_THAT(MessageTexts(), IsEmpty());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, RunEnd::Stopped);
    EXPECT_EQ(outcomes[0].text,
              "Stopped after " + std::to_string(c.averagesKept) + " of 3 averages.");
    EXPECT_EQ(doc.m_nAveragesDone, c.averagesKept);
    EXPECT_FALSE(bridge->backend.IsOpen());
    if (c.averagesKept > 0) {
        ASSERT_TRUE(doc.m_details.run);
        EXPECT_EQ(doc.m_details.run->outcome, kOutcomeStopped);
        EXPECT_EQ(doc.m_details.run->averagesDone, c.averagesKept);
    } else {
        // Nothing stored: the document and its details are as they were.
        EXPECT_FALSE(doc.m_details.run);
        EXPECT_EQ(doc.m_nPoints, 0);
        EXPECT_FALSE(doc.IsModified());
    }
}

// The link opens after 300 ms; with a period of 1 s the second average's
// sequence starts at about 1.3 s. A train that a stop leaves running keeps
// the instrument busy for the next run, which waits for it first: that case
// comes last.
INSTANTIATE_TEST_SUITE_P(
    Phases, DocumentRunStopTest,
    ::testing::Values(
        // An answer to the second average's commands is lost: stopped while it is awaited.
        StopPhase{
            "WhileProgramming", {.dropEvery = kAnswersPerSequence + 20}, 10, 1000, 1, 1500, 1},
        // A byte of the second read-out is lost.
        StopPhase{
            "WhileReadingOut", {.dropEvery = kAnswersPerSequence + 400}, 10, 1000, 1, 1500, 1},
        StopPhase{"InThePauseBetweenAverages", {}, 10, 1000, 60, 30000, 1},
        // 250 pulses up to 1 s apart: a train of some 25 s.
        StopPhase{"WhileTheTrainRuns", {}, 250, 1000000, 1, 2000, 0}),
    CaseName());

TEST_F(DocumentRunTest, AFailedSequenceEndsTheRunWithItsMessageAndKeepsTheAverages) {
    Attach({.dropEvery = kAnswersPerSequence + 400});
    run.Start(doc, Plan(3, 1));
    run.Wait();
    const std::string failure =
        "The instrument stopped answering. Check that it is switched on and connected.";
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, RunEnd::Failed);
    EXPECT_EQ(outcomes[0].text, failure + " The run was stopped after 1 of 3 averages.");
    EXPECT_EQ(doc.m_nAveragesDone, 1);
    ASSERT_TRUE(doc.m_details.run);
    EXPECT_EQ(doc.m_details.run->outcome, kOutcomeFailed);
    EXPECT_EQ(doc.m_details.run->failure, failure);
    // Showing it is the caller's.
    EXPECT_THAT(MessageTexts(), IsEmpty());
}

TEST_F(DocumentRunTest, ALinkThatDoesNotOpenLeavesTheDocument) {
    Attach({.vanishAfter = 0});
    run.Start(doc, Plan(3, 1));
    run.Wait();
    EXPECT_THAT(MessageTexts(),
                ElementsAre("Can't connect to device\nThe simulated instrument is gone."));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, RunEnd::NoLink);
    EXPECT_EQ(outcomes[0].text, "");
    EXPECT_THAT(stored, IsEmpty());
    EXPECT_EQ(doc.m_nPoints, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.m_details.run);
}

TEST_F(DocumentRunTest, OneRunAtATime) {
    Attach();
    CWQDDoc other;
    DocumentRun second;
    run.Start(doc, Plan(1, 1));
    second.Start(other, Plan(1, 1));
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(DocumentRun::Into(other), nullptr);
    run.Wait();
    EXPECT_EQ(doc.m_nAveragesDone, 1);
    EXPECT_EQ(other.m_nAveragesDone, 0);
}

TEST_F(DocumentRunTest, CalibrationStoresTheOffsetOnly) {
    SimReadout words{};
    words.fill(32768);
    Attach();
    bridge->backend.Instrument().SetReadoutWords(words);
    doc.m_dScale = 2.5;
    run.StartCalibration(doc, OffsetCalibrationPlan(Plan(1, 1)));
    EXPECT_THAT(progress, ElementsAre("Calibrating offset…"));
    run.Wait();
    EXPECT_DOUBLE_EQ(doc.m_dOffset, 0.5);
    EXPECT_EQ(doc.m_dScale, 2.5);
    EXPECT_EQ(doc.m_nPoints, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.m_details.run);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, RunEnd::Completed);

    // Stopped during its train: the offset stays, and the words say so.
    Attach();
    StopAt(clock.NowMs() + 2000);
    run.StartCalibration(doc, OffsetCalibrationPlan(Plan(1, 1, 250, 1000000)));
    run.Wait();
    EXPECT_DOUBLE_EQ(doc.m_dOffset, 0.5);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].end, RunEnd::Stopped);
    EXPECT_EQ(outcomes[1].text, "Calibration stopped. The offset was not changed.");
}

// The work of a longer run that measures steps one after the other on its
// link and hands everything over as a series does: a step begins, its
// averages, its end, each on the user-interface thread in order.
std::function<int(CUsbPort&, std::stop_token)> StepsWork(CMeasurementRun& carrier,
                                                         std::vector<DocumentRun>& steps,
                                                         std::vector<CWQDDoc>& docs,
                                                         const std::vector<RunPlan>& plans) {
    return [&](CUsbPort& link, std::stop_token stop) {
        for (std::size_t s = 0; s < steps.size(); ++s) {
            carrier.Post([&, s] { steps[s].BeginOn(carrier, docs[s], plans[s]); });
            RunReports reports;
            reports.sequenceDone = [](const SequenceOutcome&) {};
            reports.measuring = [](int) {};
            reports.waiting = [](int, unsigned) {};
            reports.averageDone = [&, s](const MeasuredAverage& average) {
                carrier.Post([&, s, average] { steps[s].StoreAverage(average); });
            };
            const int result = AcquireAverages(link, plans[s], stop, reports);
            carrier.Post([&, s, result] { steps[s].End(result); });
            if (result != kSequenceOk) {
                return result;
            }
        }
        return static_cast<int>(kSequenceOk);
    };
}

// Each step's run measures into its document from its beginning to its end
// only; a stop asked of a step stops the run it is a step of.
TEST_F(DocumentRunTest, StepsOfALongerRunMeasureIntoTheirDocumentsOnItsLink) {
    Attach();
    std::vector<CWQDDoc> docs(2);
    std::vector<DocumentRun> steps(2);
    std::vector<RunOutcome> ends;
    const std::vector<RunPlan> plans{Plan(2, 1), Plan(1, 1, 20)};
    DocumentRunHooks hooks;
    hooks.ended = [&ends](CWQDDoc&, const RunOutcome& outcome) { ends.push_back(outcome); };
    for (DocumentRun& step : steps) {
        step.SetHooks(hooks);
    }
    CMeasurementRun carrier;
    carrier.Start(DeviceChoice{}, StepsWork(carrier, steps, docs, plans),
                  [](std::optional<int>) {});
    host.ProcessUntil([&] { return steps[0].IsActive(); });
    EXPECT_EQ(DocumentRun::Into(docs[0]), &steps[0]);
    EXPECT_EQ(DocumentRun::Into(docs[1]), nullptr);
    carrier.Wait();

    EXPECT_EQ(docs[0].m_nAveragesDone, 2);
    EXPECT_EQ(docs[1].m_nAveragesDone, 1);
    EXPECT_EQ(docs[1].m_nPoints, 20);
    for (const CWQDDoc& d : docs) {
        ASSERT_TRUE(d.m_details.run);
        EXPECT_EQ(d.m_details.run->outcome, kOutcomeCompleted);
        EXPECT_EQ(DocumentRun::Into(d), nullptr);
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].end, RunEnd::Completed);
    EXPECT_EQ(bridge->backend.Instrument().ProtocolError(), "");

    // Stop asked of the first step in its pause: the run ends there.
    Attach();
    ends.clear();
    std::vector<CWQDDoc> again(2);
    clock.At(clock.NowMs() + 800, [&] {
        host.PostToUserInterface([&] { steps[0].RequestStop(); });
        while (carrier.State() == RunState::Running) {
            std::this_thread::yield();
        }
    });
    carrier.Start(DeviceChoice{}, StepsWork(carrier, steps, again, plans),
                  [](std::optional<int>) {});
    carrier.Wait();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].end, RunEnd::Stopped);
    EXPECT_EQ(ends[0].text, "Stopped after 1 of 2 averages.");
    ASSERT_TRUE(again[0].m_details.run);
    EXPECT_EQ(again[0].m_details.run->outcome, kOutcomeStopped);
    EXPECT_EQ(again[1].m_nAveragesDone, 0);
}

}  // namespace
