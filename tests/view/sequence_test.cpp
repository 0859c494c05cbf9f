// The measurement sequence on the wire, against the strict simulated
// instrument, measured as a run of the window measures it (the window's plan,
// MeasureSequence): the bytes sent, the time axis, the read-out conversion,
// the traces it leaves. CWQDView::RunSequence puts the same into the caller's
// buffers.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/view/view_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each RunOk overwrites the members below, so a test that runs several sequences has to check each
// one before starting the next.
class SequenceTest : public ViewTest {
protected:
    // Runs one sequence and expects it to succeed without a protocol error;
    // its values go into a curve row as the run's do.
    void RunOk(int actinicAmplitude = 500) {
        // The actinic amplitude is passed in rather than taken from the form, as a run measures
        // its background with the same settings but no flash.
        outcome = Sequence(actinicAmplitude);
        // A fatal failure here leaves only RunOk, not the test that called it, so that test's
        // later checks still run, on values not refreshed.
        ASSERT_EQ(outcome.result, kSequenceOk);
        EXPECT_EQ(Instrument().ProtocolError(), "");
        std::copy(outcome.readout.values.begin(), outcome.readout.values.end(), values.begin());
        lastMin = outcome.readout.minimum;
        lastMax = outcome.readout.maximum;
    }
    // The time axis the run gives the sequence's points.
    std::vector<double> Times(int count) const {
        // The buffer has room for the longest axis; count picks the leading points the test cares
        // about and must not exceed kMaxPoints.
        std::array<double, kMaxPoints> time{};
        WriteTimeAxis(outcome.plan, time.data());
        return std::vector<double>(time.begin(), time.begin() + count);
    }

    // Kept whole because tests also read the plan, for the lowered minimum separation, and the
    // instrument's revision from it.
    SequenceOutcome outcome;
    std::array<double, kMaxPoints> values{};
    double lastMin = 0.0;
    double lastMax = 0.0;
};

// Fixes both the encoding and the order of the commands. The intervals here grow by a constant
// factor of 100, from 10 to 1000 to 100000 us; the last one follows the second pulse, so two
// pulses send three intervals.
TEST_F(SequenceTest, SendsTheWholeSequenceByteForByte) {
    Attach();
    view.m_nPulses = 2;  // the new document's settings otherwise: 500 mA, 100 us, 100 mA, 10 us
    RunOk(500);

    // clang-format off
    const std::vector<std::uint8_t> expected{
        '@', 'T', 0x00,
        '@', 'p', 0x66, 0x66,   // 500 mA: 26214
                  0x14, 0x7A,   // 100 mA: 5242
                  0x09, 0x60,   // 100 us: 2400 ticks
                  0x00, 0xF0,   // 10 us: 240 ticks
                  0x00, 0xF0,   // A/D locked to the end of the 10 us probe
        '@', 't', 0x02,
                  0x00, 0xFF, 0x2F,   // first interval 10 us: 65567 - 240
                  0x00, 0xA2, 0x3F,   // 1000 us: 65535 - 24000
                  0xFE, 0x3C, 0xAF,   // 100000 us: steps of 2 us, 65535 - 50000
        '@', 'g', 0x00,
        '@', 'G', 0x00,
        '@', '*', 0x00, 0xE2,
        '@', 's',
        '@', 'r', 0xFC,
    };
    // clang-format on
    EXPECT_THAT(Instrument().Received(), ElementsAreArray(expected));
    // Pulse times are running sums of the intervals: 10, then 10 + 1000 = 1010. The interval after
    // the last pulse does not appear.
    EXPECT_THAT(Times(2), ElementsAre(10.0, 1010.0));
    EXPECT_EQ(outcome.deviceRevision, 1);
}

// One train as set in the form, with the intervals expected on the wire and the settings expected
// afterwards.
struct TrainCase {
    const char* name;
    const char* serialNumber;
    // The form's pulse count and its smallest and largest separation in microseconds, before the
    // instrument's revision is known.
    int pulses, min, max;
    // The interval before the first pulse stands apart because its word is computed from 65567,
    // not 65535, when it is counted in ticks.
    SimInterval first;
    // One entry per pulse, the interval that follows it. Only range and word are compared, not the
    // third member of each entry.
    std::vector<SimInterval> intervals;
    std::vector<double> times;
    // Differs from min only where the instrument makes the sequence lower the first separation, as
    // from 5000 to 1000 us for revision 0.
    int formMinAfter;
    // A serial number that is not recognised gives -1, although its train is encoded as for
    // revision 0.
    int revisionAfter;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes; it has to stay in the namespace of its type.
void PrintTo(const TrainCase& c, std::ostream* os) {
    *os << c.name;
}

class TrainTest : public SequenceTest, public ::testing::WithParamInterface<TrainCase> {};

// Runs each train against an instrument with the case's serial number, then compares what arrived
// on the wire with the time axis and the plan, so that the encoding and the reported times cannot
// drift apart.
TEST_P(TrainTest, EncodesTheTrainAndWritesTheTimeAxis) {
    const TrainCase& c = GetParam();
    Attach({.serialNumber = c.serialNumber});
    view.m_nPulses = c.pulses;
    view.m_nSeparationMin = c.min;
    view.m_nSeparationMax = c.max;
    RunOk();

    const SimSequence& sent = Instrument().Sequence();
    EXPECT_EQ(sent.firstInterval.range, c.first.range);
    EXPECT_EQ(sent.firstInterval.word, c.first.word);
    // Fatal, because the loop indexes both vectors by the expected size.
    ASSERT_EQ(sent.intervals.size(), c.intervals.size());
    for (std::size_t i = 0; i < c.intervals.size(); ++i) {
        EXPECT_EQ(sent.intervals[i].range, c.intervals[i].range) << "interval " << i;
        EXPECT_EQ(sent.intervals[i].word, c.intervals[i].word) << "interval " << i;
    }
    EXPECT_THAT(Times(c.pulses), ElementsAreArray(c.times));
    // Read from the plan the sequence ended with, which holds the lowered minimum.
    EXPECT_EQ(outcome.plan.separationMin, c.formMinAfter);
    EXPECT_EQ(outcome.deviceRevision, c.revisionAfter);
}

const char* const kRev1 = "A800c6Jg";

// Up to 2730 us an interval is counted in ticks, 24 to the microsecond: 2730 * 24 = 65520 still
// fits in 16 bits and gives 65535 - 65520 = 15, while 2731 * 24 = 65544 does not. Longer ones use
// coarser steps, with 256 minus the step in microseconds as range: 255 for 1 us, 254 for 2 us, 240
// for 16 us, so one second is 62500 steps. When the minimum is lowered, the growth factor follows:
// 1000 and 2000 us give 4000 us after the last pulse.
INSTANTIATE_TEST_SUITE_P(
    Intervals, TrainTest,
    ::testing::Values(TrainCase{"Rev1Ticks2730",
                                kRev1,
                                2,
                                2730,
                                2730,
                                {0, 47, 0},
                                {{0, 15, 0}, {0, 15, 0}},
                                {2730, 5460},
                                2730,
                                1},
                      TrainCase{"Rev1Steps2731",
                                kRev1,
                                2,
                                2731,
                                2731,
                                {255, 65535 - 2731, 0},
                                {{255, 65535 - 2731, 0}, {255, 65535 - 2731, 0}},
                                {2731, 5462},
                                2731,
                                1},
                      TrainCase{"Rev1Steps3000",
                                kRev1,
                                2,
                                3000,
                                3000,
                                {255, 65535 - 3000, 0},
                                {{255, 65535 - 3000, 0}, {255, 65535 - 3000, 0}},
                                {3000, 6000},
                                3000,
                                1},
                      TrainCase{"Rev1OneSecond",
                                kRev1,
                                2,
                                1000000,
                                1000000,
                                {240, 65535 - 62500, 0},
                                {{240, 65535 - 62500, 0}, {240, 65535 - 62500, 0}},
                                {1e6, 2e6},
                                1000000,
                                1},
                      TrainCase{"MinEqualsMax",
                                kRev1,
                                3,
                                100,
                                100,
                                {0, 65567 - 2400, 0},
                                {{0, 65535 - 2400, 0}, {0, 65535 - 2400, 0}, {0, 65535 - 2400, 0}},
                                {100, 200, 300},
                                100,
                                1},
                      TrainCase{"Rev0LowersMinimum",
                                "",
                                2,
                                5000,
                                10000,
                                {-1, 65567 - 24000, 0},
                                {{255, 65535 - 10000, 0}, {254, 65535 - 50000, 0}},
                                {1000, 11000},
                                1000,
                                0},
                      TrainCase{"Rev0Minimum3",
                                "",
                                3,
                                3,
                                3,
                                {-1, 65567 - 72, 0},
                                {{0, 65535 - 72, 0}, {0, 65535 - 72, 0}, {0, 65535 - 72, 0}},
                                {3, 6, 9},
                                3,
                                0},
                      TrainCase{"UnknownSerialActsAsRev0",
                                "XYZ",
                                2,
                                2000,
                                2000,
                                {-1, 65567 - 24000, 0},
                                {{0, 65535 - 48000, 0}, {255, 65535 - 4000, 0}},
                                {1000, 3000},
                                1000,
                                -1}),
    CaseName());

// Form settings in the first members, the bytes expected on the wire in the last four.
struct OptionCase {
    const char* name;
    BYTE extTrigger, fallingEdge, pulseHeight;
    int mode, rateIndex;
    // The trigger value adds 1 for an external trigger and 2 for the falling edge, each
    // independent of the other. The reload is 256 minus the sampling period in ticks.
    int trigger, selector, reload;
    // Capital S asks for pulse heights and is expected only outside the scope modes, even if the
    // flag is set there.
    char start;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionTest : public SequenceTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, SendsTriggerScopeAndStartBytes) {
    const OptionCase& c = GetParam();
    Attach();
    view.m_bExtTrigger = c.extTrigger;
    view.m_bFallingEdge = c.fallingEdge;
    view.m_bPulseHeight = c.pulseHeight;
    view.m_nMode = c.mode;
    view.m_nRateIndex = c.rateIndex;
    RunOk();

    const SimSequence& sent = Instrument().Sequence();
    EXPECT_EQ(sent.trigger, c.trigger);
    EXPECT_EQ(sent.scopeSelector, c.selector);
    EXPECT_EQ(sent.reload, c.reload);
    EXPECT_EQ(sent.start, c.start);
    // Relies on both scope modes being numbered from ModeScopePreamp upwards, above the normal and
    // background modes.
    if (c.mode >= ModeScopePreamp) {
        // The scope's time axis replaces the pulse times: j sampling periods.
        const double step = (256 - c.reload) / 24.0;
        // All 250 points are on the axis whatever the pulse count. For reload 226 the period is 30
        // ticks or 1.25 us, so the last point lies at 249 * 1.25 = 311.25 us.
        const std::vector<double> times = Times(250);
        EXPECT_DOUBLE_EQ(times[0], 0.0);
        EXPECT_DOUBLE_EQ(times[1], step);
        EXPECT_DOUBLE_EQ(times[249], 249 * step);
    } else {
        // Outside the scope modes the axis starts at the first pulse, 10 us after the start of the
        // train, not at zero.
        EXPECT_DOUBLE_EQ(Times(1)[0], 10.0);
    }
}

// Rate indices 0 to 3 give periods of 30, 60, 120 and 240 ticks, which are 1.25, 2.5, 5 and 10 us;
// an index beyond them falls back to the first. Outside the scope modes the index still sets the
// reload, as 16 for index 3 shows, but not the time axis.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(
        OptionCase{"Defaults", 0, 0, 0, ModeNormal, 0, 0, 0, 226, 's'},
        OptionCase{"External", 1, 0, 0, ModeNormal, 0, 1, 0, 226, 's'},
        OptionCase{"FallingWithoutExternal", 0, 1, 0, ModeNormal, 0, 2, 0, 226, 's'},
        OptionCase{"ExternalFalling", 1, 1, 0, ModeNormal, 0, 3, 0, 226, 's'},
        OptionCase{"PulseHeight", 0, 0, 1, ModeNormal, 0, 0, 0, 226, 'S'},
        OptionCase{"PulseHeightBackground", 0, 0, 1, ModeBackground, 0, 0, 0, 226, 'S'},
        OptionCase{"BackgroundIgnoresRate", 0, 0, 0, ModeBackground, 3, 0, 0, 16, 's'},
        OptionCase{"PreampRate0", 0, 0, 1, ModeScopePreamp, 0, 0, 1, 226, 's'},
        OptionCase{"PreampRate1", 0, 0, 0, ModeScopePreamp, 1, 0, 1, 196, 's'},
        OptionCase{"IntegratorRate2", 0, 0, 0, ModeScopeIntegrator, 2, 0, 2, 136, 's'},
        OptionCase{"IntegratorRate3", 0, 0, 1, ModeScopeIntegrator, 3, 0, 2, 16, 's'},
        OptionCase{"UnknownRateIs800kHz", 0, 0, 0, ModeScopeIntegrator, 7, 0, 2, 226, 's'}),
    CaseName());

// The five words are actinic amplitude, probe amplitude, actinic duration, probe duration and A/D
// time. Amplitudes scale by 65536 / 1250 and are cut to whole numbers: 1249 mA gives 65483.57,
// sent as 65483. Unlocked A/D times are rounded by adding half a tick: 5.02 us is 120.48 ticks,
// which becomes 120.98 and is cut to 120.
TEST_F(SequenceTest, EncodesAmplitudesDurationsAdcTimeAndGains) {
    struct Case {
        int actinic, probe;
        bool lock;
        double adcTime;
        std::array<int, 5> words;
    };
    // The record's probe duration (7 us) times the A/D sample when locked;
    // the form's (10 us) goes out as the probing duration.
    const Case cases[] = {
        {1250, 1000, true, 5.0, {65535, 52428, 2400, 240, 168}},  // 1250 mA: held at 65535
        {0, 0, false, 5.0, {0, 0, 2400, 240, 120}},
        {1249, 1, false, 5.02, {65483, 52, 2400, 240, 120}},  // 120.98 ticks
        {1, 999, false, 5.03, {52, 52376, 2400, 240, 121}},   // 121.22 ticks
    };
    for (const Case& c : cases) {
        // Attaching anew gives each case a fresh instrument, so the words checked below come from
        // its own sequence.
        Attach();
        view.m_nProbeAmplitude = c.probe;
        // Differs from the form's 10 us on purpose: a locked sample then gives 7 * 24 = 168 ticks
        // and ignores adcTime, while the probe word stays 240.
        doc.m_nProbeDuration = 7;
        doc.m_bAdcSampleLock = c.lock;
        doc.m_dAdcTime = c.adcTime;
        doc.m_nIntegrationGain = 1;
        doc.m_nPreampGain = 1;
        RunOk(c.actinic);
        const SimSequence& sent = Instrument().Sequence();
        EXPECT_THAT(sent.parameterWords, ElementsAreArray(c.words)) << "actinic " << c.actinic;
        EXPECT_EQ(sent.integrationGain, 1);
        EXPECT_EQ(sent.preampGain, 1);
    }
}

// A word w stands for v = 1 - w / 65536, and the value is (v - offset) * scale, negated for the
// preamp. The word 16384 gives v = 0.75 and so (0.75 - 0.25) * 2 = 1.
TEST_F(SequenceTest, ConvertsTheReadoutWithOffsetScaleAndSign) {
    SimReadout words{};
    words.fill(0);  // v = 1: beyond the first n values, so never the maximum
    words[0] = 16384;
    words[1] = 65535;
    words[2] = 32768;
    doc.m_dOffset = 0.25;
    doc.m_dScale = 2.0;
    // The range covers these three values in every mode, also in the scope modes, whose time axis
    // has 250 points.
    view.m_nPulses = 3;

    for (int mode : {ModeNormal, ModeBackground, ModeScopePreamp, ModeScopeIntegrator}) {
        Attach().SetReadoutWords(words);
        view.m_nMode = mode;
        RunOk();
        // Only the preamp scope turns the sign, which also swaps the ends of the range: the value
        // 1 becomes the minimum, -1.
        const double sign = mode == ModeScopePreamp ? -1.0 : 1.0;
        EXPECT_DOUBLE_EQ(values[0], 1.0 * sign) << "mode " << mode;
        EXPECT_DOUBLE_EQ(values[1], (1.0 / 65536 - 0.25) * 2 * sign);
        EXPECT_DOUBLE_EQ(values[2], 0.5 * sign);
        // The last of the 251 values, converted like the others although it lies outside the
        // range: (1 - 0.25) * 2 = 1.5.
        EXPECT_DOUBLE_EQ(values[250], 1.5 * sign);
        EXPECT_DOUBLE_EQ(lastMin, std::min(values[0], values[1]));
        EXPECT_DOUBLE_EQ(lastMax, std::max(values[0], values[1]));
    }
}

TEST_F(SequenceTest, PulseHeightFoldsPairsAndZeroesTheSecondHalf) {
    SimReadout words{};
    for (int k = 0; k < kReadoutWords; ++k) {
        // Squares make neighbouring words differ by a different amount for each pair, 4j + 3 for
        // pair j, so a pair taken one word off would show. The largest, 250 * 250 = 62500, fits in
        // 16 bits.
        words[k] = static_cast<std::uint16_t>(k * k);
    }
    view.m_nPulses = 250;
    view.m_bPulseHeight = 1;
    Attach().SetReadoutWords(words);
    RunOk();
    EXPECT_EQ(Instrument().Sequence().start, 'S');
    for (int j = 0; j < 125; ++j) {
        // Pairs start at word 1, leaving word 0 out: pair 0 is words 2 and 1, and pair 124 ends at
        // word 250.
        ASSERT_DOUBLE_EQ(values[j], Converted(words[2 * j + 2]) - Converted(words[2 * j + 1])) << j;
    }
    EXPECT_TRUE(
        std::all_of(values.begin() + 125, values.begin() + 250, [](double v) { return v == 0.0; }));
    EXPECT_DOUBLE_EQ(lastMin, values[124]);  // the differences are all negative
    // The zeroed second half counts towards the range, which is why the maximum is 0 and not the
    // smallest difference.
    EXPECT_DOUBLE_EQ(lastMax, 0.0);

    // The scope modes ignore the flag: no differences.
    view.m_nMode = ModeScopeIntegrator;
    // The new instrument needs its read-out words set again.
    Attach().SetReadoutWords(words);
    RunOk();
    EXPECT_EQ(Instrument().Sequence().start, 's');
    EXPECT_DOUBLE_EQ(values[5], Converted(words[5]));
}

// A sequence that fails ends at once with its result.
struct FailureCase {
    // Also the suffix of the test's name, through CaseName.
    const char* name;
    SimConfig config;
    int result;
    // An upper bound that tells one time-out from several. NeverFinishes waits 101.01 ms for the
    // train plus 2000 ms, about 2101 ms, and is allowed 2110.
    std::uint64_t maxMs;  // virtual time the sequence may take
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceFailureTest : public SequenceTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SequenceFailureTest, StopsAtOnce) {
    const FailureCase& c = GetParam();
    Attach(c.config);
    view.m_nPulses = 2;
    // Opened here rather than through Sequence, so that opening stays outside the measured time.
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, 1500000, 8), 0);
    // Taken after the port is open, since the settling time of 300 ms would exceed the 10 ms
    // allowed when the bridge vanishes during programming.
    const std::uint64_t start = clock.NowMs();
    EXPECT_EQ(MeasureOn(port, PlanWithActinic(500)).result, c.result);
    EXPECT_LE(clock.NowMs() - start, c.maxMs);
    // Even a sequence that breaks off must have sent nothing the instrument rejects.
    EXPECT_EQ(Instrument().ProtocolError(), "");
}

// One sequence of two pulses: 39 bytes up to the start, each answered, then
// the end byte, the answers to "@r" and the 505 bytes of the read-out.
INSTANTIATE_TEST_SUITE_P(
    Misbehaviour, SequenceFailureTest,
    ::testing::Values(
        // Waits for the train (101.01 ms) plus 2 s, then gives up.
        FailureCase{"NeverFinishes", {.neverFinish = true}, kSequenceNotFinished, 2110},
        // One read time-out, not one per expected byte.
        FailureCase{"Silent", {.silent = true}, kSequenceNoAnswer, 2000},
        FailureCase{"DropsAnAnswer", {.dropEvery = 10}, kSequenceNoAnswer, 2000},
        FailureCase{"DropsInTheReadout", {.dropEvery = 300}, kSequenceNoAnswer, 2200},
        // The bridge goes: at once, and said as such.
        FailureCase{"VanishesWhileProgramming", {.vanishAfter = 20}, kSequenceBridgeFailed, 10},
        FailureCase{"VanishesBeforeTheReadout", {.vanishAfter = 41}, kSequenceBridgeFailed, 200}),
    CaseName());

// CWQDView::RunSequence, the window's sequence in one call: a success
// writes the 251 values and their range into the caller's buffers, the time
// axis into the document and the traces into the window; a failure leaves the
// buffers as they were.
TEST_F(SequenceTest, RunSequenceFillsTheCallersBuffersOnSuccessOnly) {
    // Has to be longer than the 251 values, so that an element behind them can show a write too
    // far.
    std::array<double, kMaxPoints> buffer{};
    double minimum = -7.0;
    double maximum = 7.0;
    {
        Attach({.serialNumber = ""});  // revision 0: the first separation at most 1000 us
        view.m_nPulses = 2;
        view.m_nSeparationMin = 5000;
        view.m_nSeparationMax = 10000;
        // A marker value: elements that still hold 42 afterwards were not written.
        buffer.fill(42.0);
        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, 1500000, 8), 0);
        ASSERT_EQ(view.RunSequence(port, 500, buffer.data(), &minimum, &maximum), kSequenceOk);
        // The expected values come from the words that went over the wire, independently of what
        // RunSequence stored.
        const SimReadout readout = ReadoutsOnWire(Instrument()).back();
        EXPECT_DOUBLE_EQ(buffer[0], Converted(readout[0]));
        EXPECT_DOUBLE_EQ(buffer[250], Converted(readout[250]));
        EXPECT_EQ(buffer[251], 42.0);  // 251 values written, no more
        EXPECT_DOUBLE_EQ(minimum, std::min(buffer[0], buffer[1]));
        EXPECT_DOUBLE_EQ(maximum, std::max(buffer[0], buffer[1]));
        // Only one entry per pulse is looked at: the first pulse at the lowered 1000 us, the
        // second 10000 us later.
        EXPECT_THAT(std::vector<double>(doc.m_dTime, doc.m_dTime + 2), ElementsAre(1000, 11000));
        EXPECT_EQ(view.m_nSeparationMin, 1000);
        EXPECT_EQ(view.m_nDeviceRevision, 0);
    }
    Attach({.silent = true});
    // Buffer and range are reset to their markers, since the successful call above has overwritten
    // them and a write by the failing one could go unnoticed.
    buffer.fill(42.0);
    minimum = -7.0;
    maximum = 7.0;
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, 1500000, 8), 0);
    EXPECT_EQ(view.RunSequence(port, 500, buffer.data(), &minimum, &maximum), kSequenceNoAnswer);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](double v) { return v == 42.0; }));
    EXPECT_EQ(minimum, -7.0);
    EXPECT_EQ(maximum, 7.0);
}

}  // namespace
