// Stop in each phase of a run, in virtual time: while a byte is awaited,
// while the pulse train runs and in the pause between averages. Each stop
// takes effect within 100 ms, keeps the completed averages without a message,
// leaves the link closed and the instrument in step, and the next run works.

#include <gmock/gmock.h>

#include <thread>

#include "tests/view/view_fixture.h"
#include "view/form_ids.h"
#include "view/run_progress.h"

namespace {

using ::testing::IsEmpty;

// A sequence of the new document's settings (10 pulses): 571 answers.
constexpr int kAnswersPerSequence = 571;
constexpr std::uint64_t kStopWithinMs = 100;

struct StopPhase {
    const char* name;
    SimConfig config;
    int pulses;
    int separationMax;  // µs
    int repetition;     // s
    std::uint64_t stopAtMs;
    int averagesKept;
};
void PrintTo(const StopPhase& c, std::ostream* os) {
    *os << c.name;
}

class StopTest : public ViewTest, public ::testing::WithParamInterface<StopPhase> {
protected:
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
};

TEST_P(StopTest, TakesEffectAtOnceAndKeepsTheCompletedAverages) {
    const StopPhase& c = GetParam();
    Attach(c.config);
    Type(IDC_AVERAGES, 3);
    Type(IDC_PULSES, c.pulses);
    Type(IDC_SEPARATION_MAX, c.separationMax);
    Type(IDC_REPETITION, c.repetition);
    const int pointsBefore = doc.m_nPoints;
    const std::uint64_t pressed = clock.NowMs();
    StopAt(pressed + c.stopAtMs);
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
    [](const auto& info) { return info.param.name; });

}  // namespace
