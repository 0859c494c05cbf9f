// An instrument that misbehaves during a run or an offset calibration: the
// command ends within a few seconds with the program's message and keeps
// what was measured before.

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "record/settings_block.h"
#include "tests/support/case_name.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/view/view_fixture.h"
#include "view/form_ids.h"

namespace {

using ::testing::ElementsAre;

constexpr const char* kNoAnswer =
    "The instrument stopped answering. Check that it is switched on and connected.";
constexpr const char* kNotFinished = "The instrument did not finish the measurement sequence.";
// The simulated instrument vanishes as an unplugged bridge does.
constexpr const char* kUnplugged = "The bridge A800c6Jg was unplugged.";

// A sequence of the new document's settings (10 pulses, revision 1): 66
// bytes from the host, answered by 65 echoes, the end byte and 505 bytes of
// read-out.
constexpr long kBytesPerSequence = 66;
constexpr int kAnswersPerSequence = 571;

struct StoppedRun {
    const char* name;
    SimConfig config;
    int averagesKept;
    const char* reason;
};
void PrintTo(const StoppedRun& c, std::ostream* os) {
    *os << c.name;
}

class StoppedRunTest : public ViewTest, public ::testing::WithParamInterface<StoppedRun> {};

TEST_P(StoppedRunTest, KeepsTheCompletedAveragesAndSaysWhy) {
    const StoppedRun& c = GetParam();
    Attach(c.config);
    Type(IDC_AVERAGES, 3);
    const int pointsBefore = doc.m_nPoints;
    const std::uint64_t pressed = clock.NowMs();
    Start();

    EXPECT_LT(clock.NowMs() - pressed, 5000u);
    EXPECT_THAT(MessageTexts(), ElementsAre(std::string(c.reason) + " The run was stopped after " +
                                            std::to_string(c.averagesKept) + " of 3 averages."));
    EXPECT_EQ(Instrument().ProtocolError(), "");
    EXPECT_EQ(doc.m_nAveragesDone, c.averagesKept);
    // A run that completed no average leaves the document's data as they were.
    EXPECT_EQ(doc.m_nPoints, c.averagesKept > 0 ? 10 : pointsBefore);
    const auto readouts = ReadoutsOnWire(Instrument());
    ASSERT_GE(readouts.size(), static_cast<std::size_t>(c.averagesKept));
    for (int i = 0; i < 10 && c.averagesKept > 0; ++i) {
        double sum = 0.0;
        for (int k = 0; k < c.averagesKept; ++k) {
            ASSERT_DOUBLE_EQ(doc.m_dCurve[k][i], Converted(readouts[k][i]));
            sum += doc.m_dCurve[k][i];
        }
        EXPECT_NEAR(doc.m_dAverage[i], sum / c.averagesKept, 1e-12);
    }
    EXPECT_EQ(doc.IsModified(), c.averagesKept > 0);
    EXPECT_TRUE(window.IsInvalid());
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviour, StoppedRunTest,
    ::testing::Values(StoppedRun{"Silent", {.silent = true}, 0, kNoAnswer},
                      StoppedRun{"NeverFinishes", {.neverFinish = true}, 0, kNotFinished},
                      StoppedRun{"DropsAByteInTheSecondReadout",
                                 {.dropEvery = kAnswersPerSequence + 400},
                                 1,
                                 kNoAnswer},
                      StoppedRun{"VanishesInTheThirdSequence",
                                 {.vanishAfter = 2 * kBytesPerSequence + 30},
                                 2,
                                 kUnplugged}),
    CaseName());

TEST_F(ViewTest, BackgroundRunStopsWhenTheMeasuredSequenceFails) {
    // The background sequence of the first average succeeds, the one with the
    // flash loses the bridge: nothing of that average counts.
    Attach({.vanishAfter = kBytesPerSequence + 10});
    view.OnCmdMsg(ID_MODE_BACKGROUND, nullptr);
    Start();
    EXPECT_THAT(MessageTexts(), ElementsAre(std::string(kUnplugged) +
                                            " The run was stopped after 0 of 1 averages."));
    EXPECT_EQ(doc.m_nAveragesDone, 0);
    EXPECT_EQ(doc.m_nPoints, 0);
}

TEST_F(ViewTest, FailedCalibrationKeepsTheOffset) {
    doc.m_dOffset = 0.125;
    doc.m_dScale = 2.5;
    for (SimConfig config : {SimConfig{.silent = true}, SimConfig{.neverFinish = true},
                             SimConfig{.vanishAfter = 30}}) {
        Attach(config);
        const std::size_t shown = host.Messages().size();
        const std::uint64_t pressed = clock.NowMs();
        view.OnCmdMsg(ID_CALIBRATE_OFFSET, nullptr);
        view.WaitForRun();
        EXPECT_LT(clock.NowMs() - pressed, 5000u);
        ASSERT_EQ(host.Messages().size(), shown + 1);
        const std::string& text = host.Messages().back().text;
        const char* why = config.neverFinish        ? kNotFinished
                          : config.vanishAfter >= 0 ? kUnplugged
                                                    : kNoAnswer;
        EXPECT_EQ(text, std::string(why) + " The offset was not changed.");
        EXPECT_EQ(doc.m_dOffset, 0.125);
        EXPECT_EQ(doc.m_dScale, 2.5);
        EXPECT_EQ(view.m_nProbeAmplitude, 100);
    }
}

// A Start or calibration that measures nothing leaves the data shown as they
// were: point count, mode, time axis and values, so that they are drawn and
// exported as measured.
TEST_F(ViewTest, StartOrCalibrationThatMeasuresNothingLeavesTheDataAlone) {
    Attach();
    Start();
    ASSERT_EQ(doc.m_nPoints, 10);
    doc.SetModifiedFlag(false);
    const int averagesDone = doc.m_nAveragesDone;
    const std::vector<double> time(std::begin(doc.m_dTime), std::end(doc.m_dTime));
    const std::vector<double> average(std::begin(doc.m_dAverage), std::end(doc.m_dAverage));
    view.OnCmdMsg(ID_MODE_SCOPE_INTEGRATOR, nullptr);

    struct Attempt {
        const char* name;
        SimConfig config;
        UINT command;
    };
    for (const Attempt& attempt :
         {Attempt{"no bridge", {.vanishAfter = 0}, UINT(IDC_START)},
          Attempt{"silent", {.silent = true}, UINT(IDC_START)},
          Attempt{"no bridge", {.vanishAfter = 0}, ID_CALIBRATE_OFFSET},
          Attempt{"never finishes", {.neverFinish = true}, ID_CALIBRATE_OFFSET}}) {
        SCOPED_TRACE(attempt.name);
        Attach(attempt.config);
        view.OnCmdMsg(attempt.command, nullptr);
        view.WaitForRun();
        EXPECT_EQ(doc.m_nPoints, 10);
        EXPECT_EQ(doc.m_nMode, ModeNormal);
        EXPECT_EQ(doc.m_nAveragesDone, averagesDone);
        EXPECT_TRUE(std::equal(time.begin(), time.end(), std::begin(doc.m_dTime)));
        EXPECT_TRUE(std::equal(average.begin(), average.end(), std::begin(doc.m_dAverage)));
        EXPECT_FALSE(doc.IsModified());
    }
}

// The calibration's sequence has a time axis of its own (here one of 250
// scope points): the document's, under its curves, stays.
TEST_F(ViewTest, CalibrationKeepsTheDocumentsTimeAxis) {
    Attach();
    Start();
    const std::vector<double> time(std::begin(doc.m_dTime), std::end(doc.m_dTime));
    view.OnCmdMsg(ID_MODE_SCOPE_PREAMP, nullptr);
    Attach();
    view.OnCmdMsg(ID_CALIBRATE_OFFSET, nullptr);
    view.WaitForRun();
    EXPECT_THAT(MessageTexts(), ::testing::IsEmpty());
    EXPECT_NE(doc.m_dOffset, 0.0);
    EXPECT_TRUE(std::equal(time.begin(), time.end(), std::begin(doc.m_dTime)));
}

// A stray byte puts an average's answers out of step: the average is
// measured once more after a purge; out of step again, the run stops. A
// stray byte is caught also when the read-out's last byte comes a moment
// late, or when it sits in the read-out's header.
TEST_F(ViewTest, OutOfStepAverageIsRepeatedOnce) {
    struct Case {
        const char* name;
        SimConfig config;
        int averagesDone;
        int readouts;
        const char* message;
    };
    constexpr const char* kStoppedAtOne =
        "The instrument's answers were out of step. The run was stopped after 1 of 3 averages.";
    constexpr const char* kStoppedAtTwo =
        "The instrument's answers were out of step. The run was stopped after 2 of 3 averages.";
    constexpr const char* kStoppedAtNone =
        "The instrument's answers were out of step. The run was stopped after 0 of 3 averages.";
    // The header cases come first, on the new document: a run that keeps no
    // average leaves the document's data as they were.
    const Case cases[] = {
        {"in every read-out's header", {.strayInHeader = true}, 0, 2, kStoppedAtNone},
        {"in every read-out's header, the last byte late",
         {.strayInHeader = true, .lateTailMs = 2},
         0,
         2,
         kStoppedAtNone},
        {"in the second average's read-out: repeated, the run completes",
         {.strayAfter = {kAnswersPerSequence + 400}},
         3,
         4,
         nullptr},
        {"in the second average and in its repetition",
         {.strayAfter = {kAnswersPerSequence + 400, 2 * kAnswersPerSequence + 400}},
         1,
         3,
         kStoppedAtOne},
        // In the last average no later sequence would find the shifted byte.
        {"in the last average's read-out whose last byte is 2 ms late",
         {.strayAfter = {2 * kAnswersPerSequence + 400}, .lateTailMs = 2},
         3,
         4,
         nullptr},
        {"late in the last average and in its repetition",
         {.strayAfter = {2 * kAnswersPerSequence + 400, 3 * kAnswersPerSequence + 400},
          .lateTailMs = 2},
         2,
         4,
         kStoppedAtTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.config);
        const std::size_t shown = host.Messages().size();
        Type(IDC_AVERAGES, 3);
        Start();
        EXPECT_EQ(doc.m_nAveragesDone, c.averagesDone);
        EXPECT_EQ(ReadoutsOnWire(Instrument()).size(), static_cast<std::size_t>(c.readouts));
        EXPECT_EQ(Instrument().ProtocolError(), "");
        ASSERT_GE(host.Messages().size(), shown);
        const std::size_t messages = host.Messages().size() - shown;
        EXPECT_EQ(messages, c.message ? 1u : 0u);
        if (c.message && messages == 1) {
            EXPECT_EQ(host.Messages().back().text, c.message);
        }
    }
}

// A read-out whose last byte comes late, without a stray byte, is waited for
// and kept.
TEST_F(ViewTest, LateLastByteOfTheReadOutIsWaitedFor) {
    Attach({.lateTailMs = 20});
    Type(IDC_AVERAGES, 2);
    Start();
    EXPECT_THAT(MessageTexts(), ::testing::IsEmpty());
    EXPECT_EQ(doc.m_nAveragesDone, 2);
    const auto readouts = ReadoutsOnWire(Instrument());
    ASSERT_EQ(readouts.size(), 2u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(doc.m_dCurve[1][i], Converted(readouts[1][i])) << i;
    }
}

// What a run leaves for the user: every repaint it made, the copy, the
// export and the saved record.
struct RunResult {
    std::string drawn;
    std::optional<std::string> copied;
    recordtest::Bytes exported;
    recordtest::Bytes saved;
};

class ShiftedReadOutTest : public ViewTest {
protected:
    // A run on an instrument that reads the same words every time, whose
    // high and low bytes differ, so that a read-out shifted by one byte
    // changes its values.
    RunResult RunOn(SimConfig config, int pulses, int separationMin, int separationMax) {
        SimReadout words{};
        for (int j = 0; j < kReadoutWords; ++j) {
            words[j] = static_cast<std::uint16_t>(1000 + 200 * j);
        }
        Attach(config).SetReadoutWords(words);
        window.SetClientRect({0, 0, 800, 600});
        Type(IDC_PULSES, pulses);
        Type(IDC_SEPARATION_MIN, separationMin);
        Type(IDC_SEPARATION_MAX, separationMax);
        surface.ClearLog();
        Start();
        RunResult result;
        result.drawn = surface.LogText();
        doc.OnEditCopy();
        result.copied = host.ClipboardText();
        host.QueueFileDialogAnswer(dir / "run.txt");
        doc.OnExportData();
        result.exported = recordtest::ReadBytes(dir / "run.txt");
        EXPECT_TRUE(doc.OnSaveDocument(dir / "run.wqd"));
        // The record; the measurement details after it hold the clock's times.
        result.saved = recordtest::ReadBytes(dir / "run.wqd");
        result.saved.resize(std::min(result.saved.size(), kDocumentFileLength));
        return result;
    }

    TempDir dir;
};

// A stray byte in an average's words, the read-out's last byte late: the
// host reads the stray as data, and the late byte comes after it, within the
// link's quiet time (watched in the pause, or before the link closes) or
// before the next sequence's start check when no pause comes between. The
// average is measured again, and the run stores, draws, copies, exports and
// saves exactly what a run on a sound instrument does.
TEST_F(ShiftedReadOutTest, IsMeasuredAgainAndNeverKept) {
    // 10 pulses: 571 answers a sequence, its read-out from answer 67 on; 2
    // pulses a second apart: 547 answers, from answer 43 on, and a train of
    // 3 s, longer than the period, so that the next average follows at once.
    // The stray byte comes among the first points' words. With background
    // compensation an average is two sequences: the measured one's start
    // check confirms the background's read-out.
    struct Place {
        const char* name;
        UINT mode;
        long strayAfter;
        int pulses;
        int separationMin;
        int separationMax;
        int readouts;
    };
    const Place places[] = {
        {"in the second average's words", ID_MODE_NORMAL, kAnswersPerSequence + 80, 10, 10, 1000,
         4},
        {"in the last average's words", ID_MODE_NORMAL, 2 * kAnswersPerSequence + 80, 10, 10, 1000,
         4},
        {"in the first average's words, the next one at once", ID_MODE_NORMAL, 50, 2, 1000000,
         1000000, 4},
        {"in the second average's background", ID_MODE_BACKGROUND, 2 * kAnswersPerSequence + 80, 10,
         10, 1000, 7},
        {"in the last average's measured sequence", ID_MODE_BACKGROUND,
         5 * kAnswersPerSequence + 80, 10, 10, 1000, 8},
    };
    Type(IDC_AVERAGES, 3);
    for (const Place& place : places) {
        view.OnCmdMsg(place.mode, nullptr);
        const RunResult sound = RunOn({}, place.pulses, place.separationMin, place.separationMax);
        ASSERT_EQ(doc.m_nAveragesDone, 3);
        ASSERT_FALSE(sound.drawn.empty());
        for (int tailMs : {3, 10, 50, 200}) {
            SCOPED_TRACE(std::string(place.name) + ", last byte " + std::to_string(tailMs) +
                         " ms late");
            const std::size_t shown = host.Messages().size();
            const RunResult shifted =
                RunOn({.strayAfter = {place.strayAfter}, .lateTailMs = tailMs}, place.pulses,
                      place.separationMin, place.separationMax);
            EXPECT_EQ(host.Messages().size(), shown);
            EXPECT_EQ(Instrument().ReadoutCount(), place.readouts);
            EXPECT_EQ(Instrument().ProtocolError(), "");
            EXPECT_EQ(doc.m_nAveragesDone, 3);
            EXPECT_EQ(shifted.drawn, sound.drawn);
            EXPECT_EQ(shifted.copied, sound.copied);
            EXPECT_EQ(shifted.exported, sound.exported);
            EXPECT_EQ(shifted.saved, sound.saved);
        }
    }
}

// A stray byte in every read-out's header, the last byte late: measured
// again, the average is out of step again, and the run stops without
// touching the document's data or drawing anything.
TEST_F(ShiftedReadOutTest, InEveryHeaderStopsTheRunAndKeepsNothing) {
    Type(IDC_AVERAGES, 3);
    const RunResult before = RunOn({}, 10, 10, 1000);
    for (int tailMs : {3, 10, 50, 200}) {
        SCOPED_TRACE("last byte " + std::to_string(tailMs) + " ms late");
        const std::size_t shown = host.Messages().size();
        const RunResult after = RunOn({.strayInHeader = true, .lateTailMs = tailMs}, 10, 10, 1000);
        ASSERT_EQ(host.Messages().size(), shown + 1);
        EXPECT_EQ(host.Messages().back().text,
                  "The instrument's answers were out of step. The run was stopped after 0 of 3 "
                  "averages.");
        EXPECT_EQ(Instrument().ReadoutCount(), 2);
        EXPECT_EQ(after.drawn, "");
        EXPECT_EQ(after.copied, before.copied);
        EXPECT_EQ(after.exported, before.exported);
        EXPECT_EQ(doc.m_nAveragesDone, 3);
    }
}

}  // namespace
