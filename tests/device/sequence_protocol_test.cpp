// The sequence encoding and the read-out conversion as pure functions, without
// a link or a simulator.

#include "device/sequence_protocol.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(SequenceCodes, AmplitudeDurationAdcTimeAndTrigger) {
    struct Amplitude {
        int mA, code;
    };
    // The code is mA * 65536 / 1250 with the fraction cut off: 500 mA gives 26214.4, so 26214, and
    // 1000 mA gives 52428.8, so 52428 and not 52429.
    for (const Amplitude& c :
         {Amplitude{0, 0}, Amplitude{1, 52}, Amplitude{500, 26214}, Amplitude{1000, 52428},
          Amplitude{1249, 65483}, Amplitude{1250, 65535}}) {  // 65536 held at the largest word
        EXPECT_EQ(AmplitudeCode(c.mA), c.code) << c.mA << " mA";
    }
    // Durations count 24 ticks per microsecond: 100 * 24 = 2400.
    EXPECT_EQ(DurationCode(100), 2400);

    struct Adc {
        bool locked;
        int lockUs;
        double adcUs;
        int code;
    };
    // When locked, the lock duration counts and the 99 us are ignored: 10 * 24 = 240. Otherwise
    // the time is rounded, not cut off: 5.02 * 24 = 120.48 gives 120, and 5.03 * 24 = 120.72 gives
    // 121.
    for (const Adc& c : {Adc{true, 10, 99.0, 240}, Adc{false, 10, 5.0, 120},
                         Adc{false, 10, 5.02, 120}, Adc{false, 10, 5.03, 121}}) {
        EXPECT_EQ(AdcTimeCode(c.locked, c.lockUs, c.adcUs), c.code) << c.adcUs;
    }

    EXPECT_EQ(TriggerByte(false, false), 0);
    EXPECT_EQ(TriggerByte(true, false), 1);
    EXPECT_EQ(TriggerByte(false, true), 2);  // the edge goes out without the external trigger
    EXPECT_EQ(TriggerByte(true, true), 3);
}

TEST(SequenceCodes, ReloadByteAndScopeStep) {
    struct Rate {
        int index, reload;
        double stepUs;
    };
    // The step is (256 - reload) / 24 us: 226 leaves 30 ticks or 1.25 us, and 16 leaves 240 ticks
    // or 10 us. Indexes outside the table, here 7 and -1, fall back to the fastest rate instead of
    // failing.
    for (const Rate& c : {Rate{0, 226, 1.25}, Rate{1, 196, 2.5}, Rate{2, 136, 5.0},
                          Rate{3, 16, 10.0}, Rate{7, 226, 1.25}, Rate{-1, 226, 1.25}}) {
        EXPECT_EQ(ReloadByte(c.index), c.reload) << c.index;
        EXPECT_DOUBLE_EQ(ScopeSampleStepUs(ReloadByte(c.index)), c.stepUs) << c.index;
    }
}

TEST(SequenceCodes, Intervals) {
    struct Case {
        double us;
        IntervalCode code;
    };
    // The word is 65535 minus the number of steps. Range 0 counts ticks of 1/24 us, which fits up
    // to 2730 us; 2731 us would need 65544 ticks. The other ranges count steps of 256 - range us:
    // 255 is 1 us, 254 is 2 us, and 240 is 16 us, so 1000000 us is 62500 steps.
    for (const Case& c :
         {Case{10, {0, 65535 - 240}}, Case{2730, {0, 15}},  // 65520 ticks
          Case{2731, {255, 65535 - 2731}}, Case{3000, {255, 65535 - 3000}},
          Case{100000, {254, 65535 - 50000}}, Case{1000000, {240, 65535 - 62500}}}) {
        EXPECT_EQ(EncodeInterval(c.us), c.code) << c.us << " us";
    }

    struct First {
        int us, revision;
        IntervalCode code;
    };
    // In ticks, the first interval counts from 65567, 32 more than the later ones: 65567 - 2730 *
    // 24 = 47. With range 255 it counts from 65535 again. Revisions 0 and -1 have no range byte,
    // shown as -1, and use the tick form only.
    for (const First& c : {First{2730, 1, {0, 47}}, First{10, 1, {0, 65567 - 240}},
                           First{3000, 1, {255, 62535}}, First{1000, 0, {-1, 65567 - 24000}},
                           First{3, 0, {-1, 65567 - 72}}, First{3, -1, {-1, 65567 - 72}}}) {
        EXPECT_EQ(EncodeFirstInterval(c.us, c.revision), c.code)
            << c.us << " us, revision " << c.revision;
    }
}

TEST(SequenceCodes, RevisionAndFirstSeparation) {
    EXPECT_EQ(RevisionOfSerialNumber("", -1), 0);
    EXPECT_EQ(RevisionOfSerialNumber("", 1), 0);
    EXPECT_EQ(RevisionOfSerialNumber("A800c6Jg", 0), 1);
    EXPECT_EQ(RevisionOfSerialNumber("XYZ", -1), -1);  // unknown serial: unchanged
    EXPECT_EQ(RevisionOfSerialNumber("XYZ", 1), 1);

    // Without the range byte the first separation is capped at 1000 us; shorter ones pass
    // unchanged.
    EXPECT_EQ(FirstSeparationUs(5000, 0), 1000);
    EXPECT_EQ(FirstSeparationUs(5000, -1), 1000);
    EXPECT_EQ(FirstSeparationUs(5000, 1), 5000);
    EXPECT_EQ(FirstSeparationUs(999, 0), 999);
}

std::vector<std::uint8_t> Flat(const SequencePlan& plan) {
    std::vector<std::uint8_t> bytes;
    for (const auto& command : plan.commands) {
        bytes.insert(bytes.end(), command.begin(), command.end());
    }
    return bytes;
}

SequenceSettings TwoPulses() {
    SequenceSettings s;
    s.actinicAmplitude = 500;
    s.actinicDuration = 100;
    s.probeAmplitude = 100;
    s.probeDuration = 10;
    s.pulses = 2;
    s.separationMin = 10;
    s.separationMax = 1000;
    s.deviceRevision = 1;
    s.adcLockDuration = 10;
    return s;
}

TEST(PlanSequence, BytesOfTwoPulsesCommandByCommand) {
    // The words below, high byte first: 0x6666 is 26214 for 500 mA, 0x147A is 5242 for 100 mA,
    // 0x0960 is 100 us and 0x00F0 is 10 us. The intervals are 0xFF2F = 65567 - 240, 0xA23F = 65535
    // - 24000, and 0x3CAF = 65535 - 50000 in steps of 2 us.
    const SequencePlan plan = PlanSequence(TwoPulses());
    // clang-format off
    EXPECT_THAT(Flat(plan), ElementsAreArray(std::vector<std::uint8_t>{
        '@', 'T', 0x00,
        '@', 'p', 0x66, 0x66, 0x14, 0x7A, 0x09, 0x60, 0x00, 0xF0, 0x00, 0xF0,
        '@', 't', 0x02, 0x00, 0xFF, 0x2F, 0x00, 0xA2, 0x3F, 0xFE, 0x3C, 0xAF,
        '@', 'g', 0x00,
        '@', 'G', 0x00,
        '@', '*', 0x00, 0xE2,
        '@', 's'}));
    // clang-format on
    EXPECT_EQ(plan.commands.size(), 7u);
    EXPECT_EQ(plan.commands.back(), (std::vector<std::uint8_t>{'@', 's'}));
    // n = 2: f = max / min; intervals 1000 and 100000 after the first 10.
    EXPECT_THAT(plan.timeAxis, ElementsAre(10.0, 1010.0));
    // 10 + 1000 + 100000: the interval after the last pulse counts in the train length but has no
    // point on the time axis.
    EXPECT_DOUBLE_EQ(plan.trainUs, 101010.0);
    EXPECT_EQ(plan.separationMin, 10);
}

TEST(PlanSequence, TrainTimeAxisAndOptions) {
    SequenceSettings equal = TwoPulses();
    equal.pulses = 3;
    equal.separationMin = equal.separationMax = 100;
    EXPECT_THAT(PlanSequence(equal).timeAxis, ElementsAre(100.0, 200.0, 300.0));

    // Revision 0 lowers the first separation, and the train and axis follow it.
    SequenceSettings lowered = TwoPulses();
    lowered.deviceRevision = 0;
    // The ratio is taken after the cap: 10000 / 1000 = 10, so the intervals are 10000 and 100000.
    // With the 5000 asked for, the ratio would be 2.
    lowered.separationMin = 5000;
    lowered.separationMax = 10000;
    const SequencePlan plan = PlanSequence(lowered);
    EXPECT_EQ(plan.separationMin, 1000);
    EXPECT_THAT(plan.timeAxis, ElementsAre(1000.0, 11000.0));
    EXPECT_THAT(plan.commands[2], ElementsAre('@', 't', 2, 0xA2, 0x5F,  // 65567 - 24000
                                              255, 0xD8, 0xEF,          // 10000: 65535 - 10000
                                              254, 0x3C, 0xAF));        // 100000: steps of 2 us

    // Scope modes: selector, reload, the sample times, and no pulse height.
    SequenceSettings scope = TwoPulses();
    scope.scope = ScopeChannel::Integrator;
    scope.rateIndex = 2;
    // Set on purpose together with a scope channel: the start command must still be the plain 's',
    // not 'S'.
    scope.pulseHeight = true;
    scope.scopePoints = 250;
    const SequencePlan scoped = PlanSequence(scope);
    EXPECT_THAT(scoped.commands[5], ElementsAre('@', '*', 2, 136));
    EXPECT_THAT(scoped.commands[6], ElementsAre('@', 's'));
    ASSERT_EQ(scoped.timeAxis.size(), 250u);
    EXPECT_DOUBLE_EQ(scoped.timeAxis[0], 0.0);
    EXPECT_DOUBLE_EQ(scoped.timeAxis[249], 249 * 5.0);

    SequenceSettings pulseHeight = TwoPulses();
    pulseHeight.pulseHeight = true;
    pulseHeight.extTrigger = true;
    const SequencePlan heights = PlanSequence(pulseHeight);
    EXPECT_THAT(heights.commands[0], ElementsAre('@', 'T', 1));
    EXPECT_THAT(heights.commands[6], ElementsAre('@', 'S'));
}

TEST(ConvertReadout, OffsetScaleSignAndRangeOfTheFirstPulses) {
    EXPECT_DOUBLE_EQ(ReadoutValue(0, 0.0, 1.0, false), 1.0);
    EXPECT_DOUBLE_EQ(ReadoutValue(65535, 0.0, 1.0, false), 1.0 / 65536);
    // The offset is subtracted before scaling: (1 - 0.5 - 0.25) * 2 = 0.5. The other order would
    // give 0.75.
    EXPECT_DOUBLE_EQ(ReadoutValue(32768, 0.25, 2.0, false), 0.5);
    EXPECT_DOUBLE_EQ(ReadoutValue(32768, 0.25, 2.0, true), -0.5);

    ReadoutWords words{};
    words.fill(0);  // 1.0 beyond the first n: never counted in the range
    words[0] = 16384;
    words[1] = 32768;
    words[2] = 65535;
    SequenceSettings settings = TwoPulses();
    settings.pulses = 3;
    const ConvertedReadout out = ConvertReadout(words, settings);
    EXPECT_DOUBLE_EQ(out.values[0], 0.75);
    // Words past the three pulses are converted too; they are only left out of the minimum and
    // maximum.
    EXPECT_DOUBLE_EQ(out.values[250], 1.0);
    EXPECT_DOUBLE_EQ(out.minimum, 1.0 / 65536);
    EXPECT_DOUBLE_EQ(out.maximum, 0.75);
}

TEST(ConvertReadout, PulseHeightFoldsPairsAndZeroesBeyond125) {
    ReadoutWords words{};
    std::iota(words.begin(), words.end(), std::uint16_t{0});
    for (auto& word : words) {
        // Neighbouring words differ by 200, and a larger word is a lower level, so the difference
        // of a pair is -200 / 65536. The largest word, 250 * 200 = 50000, still fits 16 bits.
        word = static_cast<std::uint16_t>(word * 200);
    }
    SequenceSettings settings = TwoPulses();
    settings.pulses = 250;
    settings.pulseHeight = true;
    const ConvertedReadout out = ConvertReadout(words, settings);
    for (int j = 0; j < 125; ++j) {
        ASSERT_DOUBLE_EQ(out.values[j], -200.0 / 65536) << j;
    }
    EXPECT_TRUE(std::all_of(out.values.begin() + 125, out.values.begin() + 250,
                            [](double v) { return v == 0.0; }));
    // All folded values are negative, so the zeroes from index 125 on, still within the 250
    // pulses, are the largest.
    EXPECT_DOUBLE_EQ(out.maximum, 0.0);

    settings.scope = ScopeChannel::Preamp;  // no pairs in a scope mode
    EXPECT_DOUBLE_EQ(ConvertReadout(words, settings).values[5], 1.0 - 1000.0 / 65536);
}

}  // namespace
