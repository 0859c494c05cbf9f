// A series on the simulated instrument in virtual time: a ladder measured
// into its documents and summary on one open link, a repeat that keeps its
// start times, Stop in each phase of a step, and a resume that completes the
// series without touching the steps measured before.

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>

#include "analysis/fit_document.h"
#include "tests/series/series_fixture.h"
#include "tests/support/case_name.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::uint64_t kStopWithinMs = 100;

TEST_F(SeriesTest, ALadderMeasuresEachStepIntoItsDocumentOnOneLink) {
    std::vector<std::string> progress;
    site.onProgress = [&progress](const std::string& text, int, int) { progress.push_back(text); };
    Run(Prepare(R"({"name": "ladder", "settings": {"m_nAverages": 2, "m_nRepetition": 1},
                    "readouts_us": [100],
                    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100,
                                          "to": 500, "count": 5}}]})"));

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);
    EXPECT_EQ(counting.opens, 1);
    EXPECT_EQ(sim.Instrument().ProtocolError(), "");
    EXPECT_THAT(host.Messages(), IsEmpty());
    for (int n = 1; n <= 5; ++n) {
        const auto doc = StepDocument("ladder", n);
        ASSERT_TRUE(doc) << n;
        EXPECT_EQ(doc->m_nActinicAmplitude, 100 * n);
        EXPECT_EQ(doc->m_nAverages, 2);
        EXPECT_EQ(doc->m_nAveragesDone, 2);
        EXPECT_EQ(doc->m_nPoints, 10);
        // Each step's document names its series and step in its details.
        EXPECT_EQ(doc->m_details.series, (SeriesDetails{"ladder", n}));
        ASSERT_TRUE(doc->m_details.run);
        EXPECT_EQ(doc->m_details.run->outcome, kOutcomeCompleted);
    }
    EXPECT_FALSE(StepDocument("ladder", 6));

    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 6u);
    const std::vector<std::string> header = summary[0];
    EXPECT_EQ(header[7], "m_nActinicAmplitude");
    EXPECT_EQ(header[12], "readout_100_us");
    for (int n = 1; n <= 5; ++n) {
        const std::vector<std::string>& row = summary[static_cast<std::size_t>(n)];
        EXPECT_EQ(row[0], std::to_string(n));
        EXPECT_EQ(row[2], "ladder-00" + std::to_string(n) + ".wqd");
        EXPECT_EQ(row[4], "complete");
        EXPECT_EQ(row[7], std::to_string(100 * n));
        EXPECT_NE(row[12], "");
    }
    EXPECT_THAT(progress, Contains("Step 3 of 5 · average 2 of 2"));
    EXPECT_THAT(progress, Contains("Step 3 of 5 · average 1 of 2 · next in 1 s"));
}

// Fitted together, the steps share their time constant and keep their own
// amplitudes, as wqdtool fit --global fits their documents.
TEST_F(SeriesTest, StepsFittedTogetherShareTheirTimeConstant) {
    Run(Prepare(R"({"name": "shared", "settings": {"m_nAverages": 2, "m_nRepetition": 1,
                        "m_nPulses": 60, "m_nSeparationMax": 100000},
                    "fit": {"components": 1, "together": true},
                    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 200,
                                          "to": 1000, "count": 3}}]})"));
    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);

    std::vector<std::unique_ptr<CWQDDoc>> docs;
    std::vector<const CWQDDoc*> fitted;
    std::vector<std::string> names;
    for (int n = 1; n <= 3; ++n) {
        docs.push_back(StepDocument("shared", n));
        ASSERT_TRUE(docs.back());
        fitted.push_back(docs.back().get());
        names.push_back("shared-00" + std::to_string(n) + ".wqd");
    }
    const GlobalFitOutcome together = FitDocuments(fitted, names, FitRequest(1, {}), {"tau"});
    ASSERT_TRUE(together.Ok()) << together.error;

    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 4u);
    const std::vector<std::string>& header = summary[0];
    const auto column = [&header](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    ASSERT_LT(column("tau1_us"), header.size());
    for (std::size_t row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const ExpFit& fit = together.fit.curves[row - 1];
        EXPECT_EQ(summary[row][column("fit_note")], "");
        EXPECT_DOUBLE_EQ(std::stod(summary[row][column("tau1_us")]),
                         std::stod(summary[1][column("tau1_us")]));
        EXPECT_NEAR(std::stod(summary[row][column("tau1_us")]), fit.components[0].tau.value,
                    1e-9 * fit.components[0].tau.value);
        EXPECT_NEAR(std::stod(summary[row][column("A1")]), fit.components[0].amplitude.value,
                    1e-9 * std::abs(fit.components[0].amplitude.value));
    }
    EXPECT_NE(summary[1][column("A1")], summary[3][column("A1")]);
}

// A step's document that cannot be written: the message once, the series
// stops and ends as failed, and what was written before stays.
TEST_F(SeriesTest, AStepThatCannotBeWrittenStopsTheSeriesWithTheMessage) {
    std::string blocked;
    site.onOpen = [&blocked](const SeriesStep& step, const std::string& path) {
        if (step.number == 2) {
            blocked = path;
            std::filesystem::create_directory(path);  // where the file would go
        }
    };
    // The file is written off this thread: in the pause after step 2's first
    // average (steps of 2.1 s after the link's 300 ms), the worker waits until
    // the failure was shown, as it would in real time.
    std::atomic<bool> shown{false};
    host.SetMessageObserver([&shown](const HeadlessHost::ShownMessage&) { shown = true; });
    clock.At(3000, [&shown] {
        while (!shown) {
            std::this_thread::yield();
        }
    });
    Run(Prepare(R"({"name": "blocked", "settings": {"m_nAverages": 3, "m_nRepetition": 1},
                    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100,
                                          "to": 300, "count": 3}}]})"));
    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Failed);
    EXPECT_EQ(site.Outcome()->text, "");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Cannot save file " + blocked + ": not a regular file.");
    const auto first = StepDocument("blocked", 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_nAveragesDone, 3);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_FALSE(StepDocument("blocked", 3));
    const auto summary = Summary();
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary[1][4], "complete");
}

TEST_F(SeriesTest, ARepeatStartsItsRunsAtItsIntervalOrAtOnceWhenARunTakesLonger) {
    std::map<std::size_t, std::uint64_t> starts;
    SeriesReports observer;
    observer.stepStarted = [&starts](std::size_t index, std::uint64_t startMs, double,
                                     const RunPlan&) { starts[index] = startMs; };
    std::map<std::size_t, std::uint64_t> ends;
    observer.stepEnded = [&ends](std::size_t index, int) { ends[index] = AfxClock().NowMs(); };
    run.SetWorkerObserver(observer);
    // Runs of some 10 s: every 60 s they wait, every 5 s they cannot.
    Run(Prepare(R"({"name": "dark", "settings": {"m_nAverages": 2, "m_nRepetition": 10},
                    "steps": [{"repeat": {"count": 3, "every_s": 60}},
                              {"repeat": {"count": 2, "every_s": 5}}]})"));

    ASSERT_EQ(starts.size(), 5u);
    EXPECT_EQ(starts[1] - starts[0], 60000u);
    EXPECT_EQ(starts[2] - starts[1], 60000u);
    // The second repeat's runs outlast its 5 s: the next starts as one ends
    // (which its first sequence's start check tells, confirming the last
    // average of the one before).
    EXPECT_GT(starts[4] - starts[3], 10000u);
    EXPECT_NEAR(static_cast<double>(starts[4]), static_cast<double>(ends[3]), 10.0);
    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 6u);
    for (std::size_t row = 1; row <= 4; ++row) {
        EXPECT_EQ(summary[row].back(), "") << row;
    }
    EXPECT_THAT(summary[5].back(), HasSubstr("late: the run before took longer than every_s"));
    // Start times in UTC, a second apart where the runs are.
    EXPECT_EQ(summary[2][3].size(), std::string("2026-05-01T10:41:07Z").size());
    EXPECT_NE(summary[1][3], summary[2][3]);
}

// What a series of two steps leaves in its folder, on an instrument that
// reads the same words every time: each step's averages (count, whole rows,
// mean) and the summary without the start times.
class ShiftedSeriesTest : public SeriesTest {
protected:
    struct Left {
        std::vector<std::vector<double>> steps;
        std::vector<std::vector<std::string>> summary;
        friend bool operator==(const Left&, const Left&) = default;
    };

    Left RunOn(SimConfig config) {
        SimReadout words{};
        for (int j = 0; j < kReadoutWords; ++j) {
            words[j] = static_cast<std::uint16_t>(1000 + 200 * j);
        }
        config.strict = true;
        CSimBackend instrument(config);
        instrument.Instrument().SetReadoutWords(words);
        ScopedBridgeBackend use(instrument);
        std::filesystem::remove_all(Folder());
        Run(Prepare(R"({"name": "shift", "settings": {"m_nAverages": 2, "m_nRepetition": 1},
                        "readouts_us": [100],
                        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100,
                                              "to": 200, "count": 2}}]})"));
        readouts = instrument.Instrument().ReadoutCount();
        EXPECT_EQ(instrument.Instrument().ProtocolError(), "");
        Left left;
        for (int n = 1; n <= 2; ++n) {
            std::vector<double> values;
            if (const auto doc = StepDocument("shift", n)) {
                values.push_back(doc->m_nAveragesDone);
                for (int k = 0; k < doc->m_nAveragesDone; ++k) {
                    values.insert(values.end(), std::begin(doc->m_dCurve[k]),
                                  std::end(doc->m_dCurve[k]));
                }
                values.insert(values.end(), doc->m_dAverage, doc->m_dAverage + doc->m_nPoints);
            }
            left.steps.push_back(values);
        }
        for (std::vector<std::string> row : Summary()) {
            row.erase(row.begin() + 3);
            left.summary.push_back(row);
        }
        return left;
    }

    int readouts = 0;
};

// A stray byte in a step's last average, its read-out's last byte late: the
// next step's first start check (no darkness comes between) or, after the
// last step, the quiet time before the link closes finds it. The average is
// measured again, and the steps' documents and the summary hold what a
// series on a sound instrument leaves.
TEST_F(ShiftedSeriesTest, AStepsShiftedAverageIsMeasuredAgain) {
    // 571 answers a sequence, its read-out from answer 67 on; a step's last
    // average is its second sequence.
    constexpr long kAnswers = 571;
    const Left sound = RunOn({});
    ASSERT_TRUE(site.Outcome());
    ASSERT_EQ(site.Outcome()->end, SeriesEnd::Complete);
    ASSERT_EQ(sound.summary.size(), 3u);
    struct Place {
        const char* name;
        long strayAfter;
    };
    for (const Place& place : {Place{"the first step's last average", kAnswers + 80},
                               Place{"the series' last average", 3 * kAnswers + 80}}) {
        for (int tailMs : {3, 10, 50, 200}) {
            SCOPED_TRACE(std::string(place.name) + ", last byte " + std::to_string(tailMs) +
                         " ms late");
            const Left shifted = RunOn({.strayAfter = {place.strayAfter}, .lateTailMs = tailMs});
            ASSERT_TRUE(site.Outcome());
            EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);
            EXPECT_EQ(readouts, 5);
            EXPECT_EQ(shifted, sound);
        }
    }
}

// A stray byte in every read-out's header: the first step's first average is
// out of step twice, and the series stops with nothing written of it.
TEST_F(ShiftedSeriesTest, InEveryHeaderStopsTheSeries) {
    for (int tailMs : {3, 10, 50, 200}) {
        SCOPED_TRACE("last byte " + std::to_string(tailMs) + " ms late");
        const Left left = RunOn({.strayInHeader = true, .lateTailMs = tailMs});
        ASSERT_TRUE(site.Outcome());
        EXPECT_EQ(site.Outcome()->end, SeriesEnd::Failed);
        EXPECT_EQ(site.Outcome()->text,
                  "The instrument's answers were out of step. The series was stopped after 0 of "
                  "2 steps.");
        EXPECT_EQ(readouts, 2);
        EXPECT_EQ(left.steps, (std::vector<std::vector<double>>{{}, {}}));
    }
}

struct StopPhase {
    const char* name;
    // When, counted from the start of step 3 (or, for the darkness before
    // it, from the end of step 2), Stop is pressed.
    bool fromEndOfStep2;
    std::uint64_t afterMs;
    int averagesOfStep3;  // kept in its document; -1: it has none
};
void PrintTo(const StopPhase& c, std::ostream* os) {
    *os << c.name;
}

class SeriesStopTest : public SeriesTest, public ::testing::WithParamInterface<StopPhase> {};

// Five steps of two averages a minute apart, 30 s of darkness before each,
// 250 pulses up to 1 s apart: a pulse train of some 22 s.
constexpr const char* kLongPlan = R"({"name": "long",
    "settings": {"m_nAverages": 2, "m_nRepetition": 60, "m_nPulses": 250,
                 "m_nSeparationMax": 1000000},
    "steps": [{"wait_s": 30,
               "ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 500, "count": 5}}]})";

TEST_P(SeriesStopTest, StopKeepsTheCompletedStepsAndResumeCompletesTheRest) {
    const StopPhase& c = GetParam();
    std::uint64_t pressedMs = 0;
    SeriesReports observer;
    observer.stepStarted = [&](std::size_t index, std::uint64_t startMs, double, const RunPlan&) {
        if (index == 2 && !c.fromEndOfStep2) {
            pressedMs = startMs + c.afterMs;
            StopAt(pressedMs);
        }
    };
    observer.stepEnded = [&](std::size_t index, int) {
        if (index == 1 && c.fromEndOfStep2) {
            pressedMs = clock.NowMs() + c.afterMs;
            StopAt(pressedMs);
        }
    };
    run.SetWorkerObserver(observer);
    Run(Prepare(kLongPlan));

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Stopped);
    EXPECT_LE(clock.NowMs(), pressedMs + kStopWithinMs);
    EXPECT_THAT(host.Messages(), IsEmpty());
    for (int n = 1; n <= 2; ++n) {
        const auto doc = StepDocument("long", n);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_nAveragesDone, 2);
    }
    const auto step3 = StepDocument("long", 3);
    EXPECT_EQ(step3 ? step3->m_nAveragesDone : -1, c.averagesOfStep3);
    EXPECT_FALSE(StepDocument("long", 4));
    auto summary = Summary();
    ASSERT_EQ(summary.size(), c.averagesOfStep3 > 0 ? 4u : 3u);
    EXPECT_EQ(summary[2][4], "complete");
    if (c.averagesOfStep3 > 0) {
        EXPECT_EQ(summary[3][4], "partial");
        EXPECT_EQ(summary[3][5], std::to_string(c.averagesOfStep3));
        EXPECT_EQ(site.Outcome()->text,
                  "Series stopped after 2 of 5 steps and 1 of 2 averages of step 3.");
    }

    // Resumed: steps 1 and 2 stay as they were, byte for byte; the partial
    // step keeps its file until the new first average replaces it.
    std::map<int, std::string> before;
    for (int n = 1; n <= 3; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "long-%03d.wqd", n);
        before[n] = ReadWholeFile(PathInFolder(Folder(), name)).value_or("");
    }
    std::vector<std::string> openedWith;
    site.onOpen = [&](const SeriesStep&, const std::string& path) {
        openedWith.push_back(ReadWholeFile(path).value_or(""));
    };
    run.SetWorkerObserver({});
    const PreparedSeries resumed = PrepareRecordedSeries(Folder());
    ASSERT_EQ(resumed.error, "");
    EXPECT_EQ(resumed.survey.firstIncomplete, 2u);
    EXPECT_EQ(resumed.survey.firstIsPartial, c.averagesOfStep3 > 0);
    Run(resumed);

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);
    EXPECT_EQ(sim.Instrument().ProtocolError(), "");
    ASSERT_FALSE(openedWith.empty());
    EXPECT_EQ(openedWith.front(), before[3]);
    for (int n = 1; n <= 2; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "long-%03d.wqd", n);
        EXPECT_EQ(ReadWholeFile(PathInFolder(Folder(), name)), before[n]) << n;
    }
    for (int n = 3; n <= 5; ++n) {
        const auto doc = StepDocument("long", n);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_nAveragesDone, 2);
        EXPECT_EQ(doc->m_nActinicAmplitude, 100 * n);
    }
    summary = Summary();
    ASSERT_EQ(summary.size(), 6u);
    for (std::size_t row = 1; row <= 5; ++row) {
        EXPECT_EQ(summary[row][4], "complete") << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, SeriesStopTest,
                         ::testing::Values(StopPhase{"InTheDarknessBeforeStep3", true, 10000, -1},
                                           // The first average's train is over after some 23 s, the
                                           // second starts at 60 s.
                                           StopPhase{"InThePauseOfStep3", false, 40000, 1},
                                           StopPhase{"InATrainOfStep3", false, 70000, 1}),
                         CaseName());

}  // namespace
