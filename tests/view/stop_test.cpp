// Stop in each phase of a run, in virtual time: while a byte is awaited,
// while the pulse train runs and in the pause between averages. Each stop
// takes effect within 100 ms, keeps the completed averages without a message,
// leaves the link closed and the instrument in step, and the next run works.
// A Stop that comes once the run's work has returned changes nothing. A run
// stopped early holds only its own averages.

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "acquisition/run_progress.h"
#include "tests/support/case_name.h"
#include "tests/support/record_files.h"
#include "tests/support/stop_phase.h"
#include "tests/support/temp_dir.h"
#include "tests/view/view_fixture.h"
#include "view/form_ids.h"

namespace {

using ::testing::IsEmpty;

class StoppingTest : public ViewTest {
protected:
    // At atMs of virtual time the user presses Stop in window v: the worker
    // thread that reaches that moment posts the press to this thread and goes
    // on only once the run took it, so that the stop lands at that moment.
    void StopAt(CWQDView& v, std::uint64_t atMs) {
        clock.At(atMs, [this, &v] {
            host.PostToUserInterface([&v] { v.OnStop(); });
            while (v.RunStateNow() == RunState::Running) {
                std::this_thread::yield();
            }
        });
    }
};

class StopTest : public StoppingTest, public ::testing::WithParamInterface<StopPhase> {};

TEST_P(StopTest, TakesEffectAtOnceAndKeepsTheCompletedAverages) {
    const StopPhase& c = GetParam();
    Attach(c.config);
    Type(IDC_AVERAGES, 3);
    Type(IDC_PULSES, c.pulses);
    Type(IDC_SEPARATION_MAX, c.separationMax);
    Type(IDC_REPETITION, c.repetition);
    const int pointsBefore = doc.m_nPoints;
    const std::uint64_t pressed = clock.NowMs();
    StopAt(view, pressed + c.stopAtMs);
    Start();

    EXPECT_LE(clock.NowMs(), pressed + c.stopAtMs + kStopWithinMs);
    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_EQ(host.StatusPaneText(ID_INDICATOR_OUTCOME), StoppedText(c.averagesKept, 3));
    EXPECT_EQ(doc.m_nAveragesDone, c.averagesKept);
    EXPECT_EQ(doc.m_nPoints, c.averagesKept > 0 ? c.pulses : pointsBefore);
    EXPECT_FALSE(bridge->backend.IsOpen());
    EXPECT_EQ(Instrument().ProtocolError(), "");

    // The next run, on the same instrument, completes; its start cleared
    // the last one's outcome.
    Type(IDC_AVERAGES, 1);
    Start();
    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_EQ(host.StatusPaneText(ID_INDICATOR_OUTCOME), "");
    EXPECT_EQ(doc.m_nAveragesDone, 1);
    EXPECT_EQ(Instrument().ProtocolError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Phases, StopTest,
    ::testing::Values(
        // A byte of the second read-out is lost: stopped while it is awaited.
        StopPhase{
            "WhileAByteIsAwaited", {.dropEvery = kAnswersPerSequence + 400}, 10, 1000, 1, 1500, 1},
        // 250 pulses up to 1 s apart: a train of some 25 s.
        StopPhase{"WhileTheTrainRuns", {}, 250, 1000000, 1, 2000, 0},
        StopPhase{"InThePauseBetweenAverages", {}, 10, 1000, 60, 30000, 1}),
    CaseName());

// Stop pressed in the quiet time after the first average: the link is still
// watched to its end, and the average is kept only when no late byte came.
TEST_F(StoppingTest, InTheQuietTimeKeepsOnlyAConfirmedAverage) {
    struct Case {
        const char* name;
        SimConfig config;
        int averagesKept;
    };
    const Case cases[] = {
        {"quiet", {}, 1},
        {"a stray byte in its words, its last byte 200 ms late",
         {.strayAfter = {400}, .lateTailMs = 200},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.config);
        Type(IDC_AVERAGES, 3);
        const std::uint64_t pressed = clock.NowMs();
        // The first average's read-out ends a few milliseconds after the
        // open's 300 ms settle.
        StopAt(view, pressed + 400);
        Start();
        EXPECT_LE(clock.NowMs(), pressed + 300 + kReadoutQuietMs + kStopWithinMs);
        EXPECT_THAT(MessageTexts(), IsEmpty());
        EXPECT_EQ(host.StatusPaneText(ID_INDICATOR_OUTCOME), StoppedText(c.averagesKept, 3));
        EXPECT_EQ(Instrument().ReadoutCount(), 1);
        EXPECT_EQ(Instrument().ProtocolError(), "");
    }
}

// After a run stopped at 3 of 10 averages and the next stopped at 1, the
// document holds that one average alone: Copy, Export data and Save give what
// a single run stopped at the same average gives, and the rows past it are 0.
class StoppedRunsTest : public StoppingTest {
protected:
    struct Output {
        std::optional<std::string> copied;
        recordtest::Bytes exported;
        recordtest::Bytes saved;
    };

    // Samples 20, Averages 10, Period 1 s typed into the window; Start on an
    // instrument that reads word everywhere, and Stop in the pause after
    // average stopAfter.
    void RunStopped(HeadlessWindow& w, CWQDView& v, int stopAfter, std::uint16_t word) {
        SimReadout words{};
        words.fill(word);
        Attach().SetReadoutWords(words);
        w.Type(IDC_PULSES, "20");
        w.Type(IDC_AVERAGES, "10");
        w.Type(IDC_REPETITION, "1");
        // Average k starts k s after the link's 300 ms settle.
        StopAt(v, clock.NowMs() + 300 + static_cast<std::uint64_t>(stopAfter - 1) * 1000 + 600);
        w.Click(IDC_START);
        v.WaitForRun();
        EXPECT_EQ(host.StatusPaneText(ID_INDICATOR_OUTCOME), StoppedText(stopAfter, 10));
    }

    Output OutputOf(CWQDDoc& d, const std::string& name) {
        Output out;
        d.OnEditCopy();
        out.copied = host.ClipboardText();
        host.QueueFileDialogAnswer(dir / (name + ".txt"));
        d.OnExportData();
        out.exported = recordtest::ReadBytes(dir / (name + ".txt"));
        EXPECT_TRUE(d.OnSaveDocument(dir / (name + ".wqd")));
        out.saved = recordtest::ReadBytes(dir / (name + ".wqd"));
        return out;
    }

    TempDir dir;
};

TEST_F(StoppedRunsTest, HoldOnlyTheirOwnAverages) {
    constexpr std::uint16_t kEarlierWord = 16384;
    constexpr std::uint16_t kLaterWord = 49152;
    RunStopped(window, view, 3, kEarlierWord);
    RunStopped(window, view, 1, kLaterWord);
    ASSERT_EQ(doc.m_nAveragesDone, 1);
    for (int k = 1; k < kMaxCurves; ++k) {
        EXPECT_TRUE(std::all_of(std::begin(doc.m_dCurve[k]), std::end(doc.m_dCurve[k]),
                                [](double v) { return v == 0.0; }))
            << "row " << k;
    }

    CWQDDoc single;
    ObservedView singleView;
    HeadlessWindow singleWindow{singleView, FindDialogTemplate(IDD_WQD_FORM)};
    single.OnNewDocument();
    single.AddView(&singleView);
    singleWindow.SetPaintSurface(&surface);
    singleView.OnInitialUpdate();
    RunStopped(singleWindow, singleView, 1, kLaterWord);

    const Output twice = OutputOf(doc, "twice");
    const Output once = OutputOf(single, "once");
    ASSERT_TRUE(once.copied.has_value());
    EXPECT_EQ(twice.copied, once.copied);
    ASSERT_FALSE(once.exported.empty());
    EXPECT_EQ(twice.exported, once.exported);
    ASSERT_FALSE(once.saved.empty());
    EXPECT_EQ(twice.saved, once.saved);
    EXPECT_THAT(MessageTexts(), IsEmpty());
}

// Stop pressed after the run's work has returned, before the window reports
// its end: the end reported is what the work returned. A completed run is not
// called stopped, and a failure keeps its message.
TEST_F(StoppingTest, AfterTheWorkReturnedReportsWhatItReturned) {
    struct Case {
        const char* name;
        SimConfig config;
        int averagesDone;
        const char* message;
    };
    const Case cases[] = {
        {"completed", {}, 3, nullptr},
        {"failed",
         {.dropEvery = kAnswersPerSequence + 400},
         1,
         "The instrument stopped answering. Check that it is switched on and connected. The run "
         "was stopped after 1 of 3 averages."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.config);
        const std::size_t shown = host.Messages().size();
        Type(IDC_AVERAGES, 3);
        // The last average the run stores: wait there until the work has
        // returned (its later sequence failed, or there is none), then Stop.
        view.SetAverageStoredHook([this, &c](CWQDDoc& d) {
            if (d.m_nAveragesDone == c.averagesDone) {
                while (view.RunStateNow() != RunState::Finishing) {
                    std::this_thread::yield();
                }
                view.OnStop();
            }
        });
        Start();
        view.SetAverageStoredHook(nullptr);

        EXPECT_EQ(doc.m_nAveragesDone, c.averagesDone);
        EXPECT_EQ(host.StatusPaneText(ID_INDICATOR_OUTCOME), "");
        if (c.message) {
            ASSERT_EQ(host.Messages().size(), shown + 1);
            EXPECT_EQ(host.Messages().back().text, c.message);
        } else {
            EXPECT_EQ(host.Messages().size(), shown);
        }
    }
}

}  // namespace
