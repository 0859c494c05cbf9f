// The Start button's measurement run against the strict simulated instrument
// in virtual time.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/view/view_fixture.h"
#include "view/form_ids.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RunTest : public ViewTest {
protected:
    // Minimum and maximum of the first n values of a converted read-out.
    static std::pair<double, double> Range(const SimReadout& words, int n) {
        double minimum = Converted(words[0]);
        double maximum = minimum;
        for (int i = 0; i < n; ++i) {
            minimum = std::min(minimum, Converted(words[i]));
            maximum = std::max(maximum, Converted(words[i]));
        }
        return {minimum, maximum};
    }
};

TEST_F(RunTest, AveragesTheSequencesAndRepaintsAfterEach) {
    Attach();
    Type(IDC_AVERAGES, 3);
    Start();

    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_EQ(Instrument().ProtocolError(), "");
    const auto readouts = ReadoutsOnWire(Instrument());
    ASSERT_EQ(readouts.size(), 3u);
    EXPECT_EQ(doc.m_nAveragesDone, 3);
    EXPECT_EQ(doc.m_nPoints, 10);
    EXPECT_EQ(doc.m_nAverages, 3);
    for (int i = 0; i < 10; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            ASSERT_DOUBLE_EQ(doc.m_dCurve[k][i], Converted(readouts[k][i])) << k << "," << i;
            sum += doc.m_dCurve[k][i];
        }
        EXPECT_NEAR(doc.m_dAverage[i], sum / 3, 1e-12) << i;
    }
    const auto [minimum, maximum] = Range(readouts[2], 10);
    EXPECT_DOUBLE_EQ(doc.m_dSignalMin, minimum);
    EXPECT_DOUBLE_EQ(doc.m_dSignalMax, maximum);
    // One repaint per average, drawn with the average just stored.
    EXPECT_THAT(view.averagesDoneAtDraw, ElementsAre(1, 2, 3));
    EXPECT_TRUE(doc.IsModified());
    // The progress pane is hidden again.
    EXPECT_EQ(host.StatusPaneProgress(ID_INDICATOR_PROGRESS).text, "");
    EXPECT_TRUE(window.IsInvalid());  // invalidated again at the end
    EXPECT_FALSE(bridge->backend.IsOpen());
}

TEST_F(RunTest, BackgroundCompensationDividesByTheSequenceWithoutFlash) {
    Attach();
    view.OnCmdMsg(ID_MODE_BACKGROUND, nullptr);
    Start();

    const auto readouts = ReadoutsOnWire(Instrument());
    ASSERT_EQ(readouts.size(), 2u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(doc.m_dCurve[0][i], Converted(readouts[1][i]) / Converted(readouts[0][i]));
    }
    const auto [backgroundMin, backgroundMax] = Range(readouts[0], 10);
    const auto [signalMin, signalMax] = Range(readouts[1], 10);
    EXPECT_DOUBLE_EQ(doc.m_dBackgroundMin, backgroundMin);
    EXPECT_DOUBLE_EQ(doc.m_dBackgroundMax, backgroundMax);
    EXPECT_DOUBLE_EQ(doc.m_dSignalMin, signalMin);  // of the undivided curve
    EXPECT_DOUBLE_EQ(doc.m_dSignalMax, signalMax);
    EXPECT_EQ(doc.m_nMode, ModeBackground);
    // The background sequence has no actinic flash: its samples stay flat,
    // while the flash raises the measured curve.
    EXPECT_GT(signalMax - signalMin, 5 * (backgroundMax - backgroundMin));
}

TEST_F(RunTest, ZeroBackgroundGivesInfiniteRatioUnchecked) {
    SimReadout words{};
    words.fill(65535);
    words[0] = 0;  // v = 1 everywhere but at the first point...
    Attach().SetReadoutWords(words);
    doc.m_dOffset = 1.0 / 65536;  // ...which the offset brings to 0 elsewhere
    view.OnCmdMsg(ID_MODE_BACKGROUND, nullptr);
    Start();
    EXPECT_TRUE(std::isnan(doc.m_dCurve[0][1]));  // 0 / 0
    EXPECT_DOUBLE_EQ(doc.m_dCurve[0][0], 1.0);
    EXPECT_EQ(doc.m_nAveragesDone, 1);
}

TEST_F(RunTest, PointCountFollowsModeAndPulseHeight) {
    struct Case {
        int mode;
        bool pulseHeight;
        int pulses;
        int points;
    };
    const Case cases[] = {{ModeNormal, false, 10, 10},
                          {ModeScopePreamp, false, 10, 250},
                          {ModeScopeIntegrator, true, 10, 250},
                          {ModeNormal, true, 101, 50},
                          {ModeBackground, true, 101, 50}};
    for (const Case& c : cases) {
        Attach();
        view.m_nMode = c.mode;
        view.m_bPulseHeight = c.pulseHeight;
        Type(IDC_PULSES, c.pulses);
        Start();
        EXPECT_EQ(doc.m_nPoints, c.points) << "mode " << c.mode << " pulses " << c.pulses;
        EXPECT_EQ(doc.m_nAveragesDone, 1);
        // The average covers every point kept.
        EXPECT_DOUBLE_EQ(doc.m_dAverage[c.points - 1], doc.m_dCurve[0][c.points - 1]);
    }
}

TEST_F(RunTest, FirstAverageReplacesNonFiniteOldAveragesBeyondThePulseCount) {
    Attach();
    doc.m_dAverage[200] = std::numeric_limits<double>::infinity();
    doc.m_dAverage[249] = std::numeric_limits<double>::quiet_NaN();
    view.m_nMode = ModeScopeIntegrator;
    Start();
    EXPECT_DOUBLE_EQ(doc.m_dAverage[200], doc.m_dCurve[0][200]);
    EXPECT_DOUBLE_EQ(doc.m_dAverage[249], doc.m_dCurve[0][249]);
}

TEST_F(RunTest, WaitsOutTheRepetitionPeriodBetweenAverages) {
    Attach();
    Type(IDC_AVERAGES, 3);
    Type(IDC_REPETITION, 5);
    const std::uint64_t pressed = clock.NowMs();
    Start();
    ASSERT_EQ(doc.m_nAveragesDone, 3);

    // The third average starts 10 s after the first; a 10-pulse sequence
    // takes far less than a second.
    const std::uint64_t elapsed = clock.NowMs() - pressed;
    EXPECT_GE(elapsed, 10000u);
    EXPECT_LT(elapsed, 11000u);
    // The pauses sleep in slices of at most a second, so that the progress
    // counts down and a stop ends them at once.
    EXPECT_GE(clock.SleepsOfAtLeast(900).size(), 8u);
    EXPECT_THAT(clock.SleepsOfAtLeast(1001), IsEmpty());
}

// The link's checks only ask the receive queue: the run's bytes are its
// sequences' bytes, one after the other. The quiet time after the last
// average is the only wait the averages' checks add.
TEST_F(RunTest, ChecksSendNothingAndWaitOnlyAfterTheLastAverage) {
    Attach();
    Type(IDC_AVERAGES, 3);
    const std::uint64_t pressed = clock.NowMs();
    Start();
    ASSERT_EQ(doc.m_nAveragesDone, 3);
    const std::vector<std::uint8_t> run = Instrument().Received();
    // The averages start 1 s apart after the open's 300 ms settle; a 10-pulse
    // sequence takes a few milliseconds.
    const std::uint64_t elapsed = clock.NowMs() - pressed;
    EXPECT_GE(elapsed, 300 + 2000 + kReadoutQuietMs);
    EXPECT_LT(elapsed, 300 + 2000 + kReadoutQuietMs + 20);

    Attach();
    Sequence(doc.m_nActinicAmplitude);
    const std::vector<std::uint8_t> one = Instrument().Received();
    ASSERT_FALSE(one.empty());
    std::vector<std::uint8_t> three;
    for (int k = 0; k < 3; ++k) {
        three.insert(three.end(), one.begin(), one.end());
    }
    EXPECT_EQ(run, three);
}

TEST_F(RunTest, RepetitionShorterThanTheSequenceStartsTheNextAtOnce) {
    Attach();
    Type(IDC_AVERAGES, 2);
    Type(IDC_PULSES, 2);
    Type(IDC_SEPARATION_MIN, 1000000);
    Type(IDC_SEPARATION_MAX, 1000000);  // a 3 s train: longer than the 1 s period
    Start();
    // Revision 1 keeps the 1 s minimum; only the open's 300 ms settle waits.
    EXPECT_EQ(doc.m_nAveragesDone, 2);
    EXPECT_THAT(clock.SleepsOfAtLeast(301), IsEmpty());
}

// What a sequence finds reaches the window: an instrument of revision 0
// lowers the form's minimum separation to the first one it can time.
TEST_F(RunTest, SequenceTracesReachTheWindow) {
    Attach({.serialNumber = ""});
    Type(IDC_SEPARATION_MIN, 5000);
    Type(IDC_SEPARATION_MAX, 10000);
    Start();
    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_EQ(view.m_nDeviceRevision, 0);
    EXPECT_EQ(view.m_nSeparationMin, 1000);
}

TEST_F(RunTest, WarnsWhenTheUnlockedSampleComesAfterTheProbe) {
    doc.m_bAdcSampleLock = false;
    doc.m_dAdcTime = 5.0;
    Attach();
    Type(IDC_PROBE_DURATION, 4);
    Start();
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              "WARNING: A/D conversion will occur after integration reset.");
    EXPECT_EQ(host.Messages()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(Instrument().StartCount(), 1) << "the run goes on";

    Attach();
    Type(IDC_PROBE_DURATION, 5);
    Start();
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(Instrument().StartCount(), 1);
}

TEST_F(RunTest, NoInstrumentMeansCantConnectAndNothingElse) {
    Attach({.vanishAfter = 0});
    Type(IDC_PULSES, 20);
    const int invalidated = window.InvalidateCount();
    Start();
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              "Can't connect to device\nThe simulated instrument is gone.");
    EXPECT_EQ(host.Messages()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_nPulses, 20);  // the settings were taken before
    EXPECT_EQ(window.InvalidateCount(), invalidated);
    EXPECT_EQ(window.PaintCount(), 0);
}

TEST_F(RunTest, InvalidFormStartsNothing) {
    Attach();
    Type(IDC_AVERAGES, 11);
    const int invalidated = window.InvalidateCount();
    Start();
    EXPECT_THAT(MessageTexts(), ElementsAre("Please enter an integer between 1 and 10."));
    EXPECT_THAT(Instrument().Received(), IsEmpty());
    EXPECT_EQ(window.InvalidateCount(), invalidated + 1);
    EXPECT_FALSE(doc.IsModified());
}

// A save between two averages (here where the hook runs) leaves the document
// unmodified; the next average marks it again, so that closing asks.
TEST_F(RunTest, EachAverageMarksTheDocumentModified) {
    Attach();
    Type(IDC_AVERAGES, 2);
    int stored = 0;
    view.SetAverageStoredHook([&](CWQDDoc& stored_doc) {
        if (++stored == 1) {
            stored_doc.SetModifiedFlag(false);
        }
    });
    Start();
    EXPECT_EQ(stored, 2);
    EXPECT_TRUE(doc.IsModified());
}

}  // namespace
