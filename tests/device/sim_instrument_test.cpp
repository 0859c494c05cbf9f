// The simulated instrument's side of the protocol, fed byte by byte.

#include "device/sim/sim_instrument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/device/sequence_bytes.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using namespace std::string_literals;

// A plain literal passed here ends at its first zero byte. Texts that contain \x00 need the s
// suffix, which keeps the full length.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> TakeAll(CSimInstrument& sim) {
    std::vector<std::uint8_t> out(sim.Pending());
    // Shrinks the buffer to what Take really delivered, so a short answer is not padded with
    // zeroes.
    out.resize(sim.Take(out.data(), out.size()));
    return out;
}

// Sends each byte at time nowMs and collects every answer.
std::vector<std::uint8_t> Send(CSimInstrument& sim, const std::vector<std::uint8_t>& bytes,
                               std::uint64_t nowMs = 0) {
    // All bytes go in before any answer is fetched, so this does not wait for echoes as a
    // lock-step host does. The caller gets echoes and other answers in one run, in order.
    for (std::uint8_t b : bytes) {
        sim.Receive(b, nowMs);
    }
    return TakeAll(sim);
}

// Runs a whole sequence: program, start at 0 ms, end byte, read-out.
std::vector<std::uint8_t> RunSequence(CSimInstrument& sim, const TestSequence& sequence) {
    Send(sim, ProgramBytes(sequence));
    // With no end due, as when the train never finishes, the time falls back to 0 and the steps
    // below run without an end byte.
    const std::uint64_t end = sim.EndDueMs().value_or(0);
    sim.Advance(end);
    // Send already took the echoes of the program; this removes the end byte, which would
    // otherwise come before the answer to "@r".
    TakeAll(sim);
    // The echo of "@r" is dropped here, so the returned bytes start with the answer to the key.
    // Both are sent at the end time, because a strict instrument rejects bytes while the train is
    // running.
    Send(sim, Bytes("@r"), end);
    return Send(sim, {kReadoutKey}, end);
}

// The levels the host reads: v = 1 - r / 65536.
std::vector<double> Levels(const SimReadout& words) {
    std::vector<double> v;
    for (std::uint16_t r : words) {
        v.push_back(1.0 - r / 65536.0);
    }
    return v;
}

SimConfig Strict() {
    SimConfig config;
    config.strict = true;
    return config;
}

TEST(SimInstrumentTest, EchoesEveryByteAndDecodesTheProgram) {
    TestSequence sequence;
    sequence.trigger = 3;
    sequence.pulses = 5;
    sequence.separationMinUs = 3000;  // first interval with range byte 255
    sequence.separationMaxUs = 100000;
    sequence.integrationGain = 1;
    sequence.scopeSelector = 2;
    sequence.reload = 136;
    sequence.start = 'S';
    CSimInstrument sim(Strict());

    const std::vector<std::uint8_t> program = ProgramBytes(sequence);
    EXPECT_THAT(Send(sim, program), ElementsAreArray(program));

    ASSERT_FALSE(sim.Failed()) << sim.ProtocolError();
    const SimSequence& seen = sim.Sequence();
    EXPECT_EQ(seen.trigger, 3);
    EXPECT_EQ(seen.parameterWords, sequence.parameterWords);
    EXPECT_EQ(seen.pulses, 5);
    EXPECT_EQ(seen.firstInterval.range, 255);
    EXPECT_EQ(seen.firstInterval.word, 65535 - 3000);
    EXPECT_DOUBLE_EQ(seen.firstInterval.us, 3000.0);
    const std::vector<double> intervals = TrainIntervalsUs(sequence);
    ASSERT_EQ(seen.intervals.size(), intervals.size());
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        // The tolerance is relative because an encoded interval holds a whole number of steps, and
        // the step grows with the interval.
        EXPECT_NEAR(seen.intervals[i].us, intervals[i], intervals[i] * 1e-4) << i;
    }
    EXPECT_EQ(seen.integrationGain, 1);
    EXPECT_EQ(seen.preampGain, 0);
    EXPECT_EQ(seen.scopeSelector, 2);
    EXPECT_EQ(seen.reload, 136);
    EXPECT_EQ(seen.start, 'S');
    EXPECT_EQ(sim.StartCount(), 1);
    EXPECT_THAT(sim.Received(), ElementsAreArray(program));
}

TEST(SimInstrumentTest, FirstIntervalByRevision) {
    struct Case {
        const char* serial;
        int minUs;
        int range;
        int word;
    };
    for (const Case& c : {Case{"A800c6Jg", 2730, 0, 47}, Case{"", 1000, -1, 65567 - 24000},
                          Case{"other", 3, -1, 65567 - 72}}) {
        SimConfig config = Strict();
        config.serialNumber = c.serial;
        CSimInstrument sim(config);
        TestSequence sequence;
        // The host's bytes must have the form this instrument expects. With the wrong revision the
        // range byte would be missing or extra, and all data after it would be read one byte off.
        sequence.revision = sim.Revision();
        sequence.separationMinUs = c.minUs;
        Send(sim, ProgramBytes(sequence));
        ASSERT_FALSE(sim.Failed()) << sim.ProtocolError();
        EXPECT_EQ(sim.Sequence().firstInterval.range, c.range) << c.serial;
        EXPECT_EQ(sim.Sequence().firstInterval.word, c.word) << c.serial;
        EXPECT_DOUBLE_EQ(sim.Sequence().firstInterval.us, c.minUs) << c.serial;
    }
}

TEST(SimInstrumentTest, EndByteArrivesWhenTheTrainIsOver) {
    TestSequence sequence;
    sequence.separationMinUs = 1000;
    sequence.separationMaxUs = 200000;
    CSimInstrument sim(Strict());
    // Started at 5000 ms and not at 0, so that the due time is seen to be absolute clock time and
    // not a duration.
    Send(sim, ProgramBytes(sequence), 5000);

    // The words count whole ticks or microseconds, so each interval decodes
    // to less than one step more than the host meant.
    const double trainUs = sim.Sequence().TrainUs();
    EXPECT_GE(trainUs, TrainLengthUs(sequence) - 1e-6);
    EXPECT_LE(trainUs, TrainLengthUs(sequence) + 4.0 * sequence.pulses);  // steps of up to 4 us
    // Rounded up to whole milliseconds, so the end byte never comes before the train is over. One
    // millisecond earlier nothing may be pending.
    const auto trainMs = static_cast<std::uint64_t>(std::ceil(trainUs / 1000));
    ASSERT_EQ(sim.EndDueMs(), 5000 + trainMs);
    sim.Advance(5000 + trainMs - 1);
    EXPECT_EQ(sim.Pending(), 0u);
    sim.Advance(5000 + trainMs);
    EXPECT_THAT(TakeAll(sim), ElementsAreArray({kSimEndByte}));
    // Once delivered, the due time is cleared, so a later Advance has no end byte left to send.
    EXPECT_FALSE(sim.EndDueMs());
}

TEST(SimInstrumentTest, ReadoutIsThreeBytesAnd251Words) {
    CSimInstrument sim(Strict());
    const std::vector<std::uint8_t> readout = RunSequence(sim, TestSequence{});

    ASSERT_FALSE(sim.Failed()) << sim.ProtocolError();
    ASSERT_EQ(readout.size(), 3u + 2 * kReadoutWords);
    EXPECT_EQ(readout[0], kReadoutKey);
    // The shifts bind tighter than the |, so this joins high and low byte. The header holds the
    // number of words, 251, not the number of bytes; word j follows at offset 3 + 2 * j.
    EXPECT_EQ(readout[1] << 8 | readout[2], kReadoutWords);
    for (int j = 0; j < kReadoutWords; ++j) {
        const int word = readout[3 + 2 * j] << 8 | readout[4 + 2 * j];
        ASSERT_EQ(word, sim.LastReadout()[static_cast<std::size_t>(j)]) << j;
    }
    EXPECT_EQ(sim.ReadoutCount(), 1);
}

TEST(SimInstrumentTest, ReadoutWordsCanBeFixed) {
    CSimInstrument sim(Strict());
    SimReadout words{};
    words[0] = 0;
    words[250] = 65535;
    sim.SetReadoutWords(words);
    const std::vector<std::uint8_t> readout = RunSequence(sim, TestSequence{});
    ASSERT_EQ(readout.size(), 505u);
    EXPECT_EQ(readout[3], 0);
    // Word 250 sits at 3 + 2 * 250 = 503 and is the last of the 505 bytes.
    EXPECT_EQ(readout[503], 0xFF);
    EXPECT_EQ(readout[504], 0xFF);
}

TEST(SimInstrumentTest, StrictModeRejectsWhatTheProtocolDoesNotAllow) {
    // Start 0 leaves the instrument fully programmed but idle, so a case can add its own start
    // command and what follows it.
    std::vector<std::uint8_t> programmed = ProgramBytes(TestSequence{.start = 0});
    auto after = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> bytes = programmed;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // Each case needs only the bytes up to its first violation. The last one needs a complete
    // program first, as "@s" would otherwise fail as a start before programming and never reach
    // the running train.
    const std::vector<Case> cases = {
        {"data where a command begins", Bytes("A"), "expected '@'"},
        {"unknown command", Bytes("@x"), "unknown command"},
        {"read-out before any run", Bytes("@r"), "read-out before any sequence"},
        {"start before programming", Bytes("@T\x01@s"), "start before the sequence"},
        {"pulse count 0", Bytes("@t\x00"s), "pulse count"},
        {"pulse count 251", Bytes("@t\xFB"), "pulse count"},
        {"trigger 4", Bytes("@T\x04"), "trigger byte"},
        {"scope selector 3", Bytes("@*\x03"), "scope selector"},
        {"byte while running", after(Bytes("@s@")), "while the pulse train was running"},
    };
    for (const Case& c : cases) {
        // A failure is final for an instrument, so each case gets a new one.
        CSimInstrument sim(Strict());
        Send(sim, c.bytes);
        EXPECT_THAT(sim.ProtocolError(), HasSubstr(c.error)) << c.name;
        // After the failure it answers nothing.
        EXPECT_TRUE(Send(sim, Bytes("@T\x01")).empty()) << c.name;
    }

    CSimInstrument sim(Strict());
    // A finished run makes "@r" legal, so the error below can only come from the byte after it.
    RunSequence(sim, TestSequence{});
    Send(sim, Bytes("@r\x01"));
    EXPECT_THAT(sim.ProtocolError(), HasSubstr("followed by 0xFC"));
}

TEST(SimInstrumentTest, LenientModeEchoesUnknownBytesAndGoesOn) {
    CSimInstrument sim;
    // The default configuration is lenient. A stray byte, an unknown command and a read-out before
    // any run are all echoed, and the full program that follows is still recognised from its first
    // '@'.
    EXPECT_THAT(Send(sim, Bytes("A@x@r\x01")), ElementsAreArray(Bytes("A@x@r\x01")));
    const std::vector<std::uint8_t> program = ProgramBytes(TestSequence{});
    EXPECT_THAT(Send(sim, program), ElementsAreArray(program));
    EXPECT_FALSE(sim.Failed());
    EXPECT_EQ(sim.StartCount(), 1);
}

TEST(SimInstrumentTest, Misbehaviours) {
    const std::vector<std::uint8_t> program = ProgramBytes(TestSequence{});
    {
        SimConfig config;
        config.silent = true;
        CSimInstrument sim(config);
        EXPECT_TRUE(Send(sim, program).empty());
        // Even long after the train would have ended, no end byte may slip out.
        sim.Advance(1000000);
        EXPECT_EQ(sim.Pending(), 0u);
        EXPECT_EQ(sim.Sequence().pulses, 10);  // still listens
    }
    {
        SimConfig config;
        config.neverFinish = true;
        CSimInstrument sim(config);
        EXPECT_EQ(Send(sim, program).size(), program.size());
        // The echoes are complete, but no end is ever scheduled, so a host would wait until its
        // own time-out.
        EXPECT_FALSE(sim.EndDueMs());
        sim.Advance(1000000);
        EXPECT_EQ(sim.Pending(), 0u);
    }
    {
        SimConfig config;
        config.dropEvery = 4;
        CSimInstrument sim(config);
        const std::vector<std::uint8_t> answers = Send(sim, Bytes("@T\x01@g\x00@G\x01"s));
        // Nine bytes go in and every fourth answer is left out: number 4, an '@', and number 8,
        // the 'G'. Seven come back, and the bytes after each gap are still answered.
        EXPECT_THAT(answers, ElementsAreArray(Bytes("@T\x01g\x00@\x01"s)));
    }
    {
        SimConfig config;
        config.vanishAfter = 5;
        CSimInstrument sim(config);
        Send(sim, Bytes("@T\x01@"));
        // Four bytes are in at this point; the instrument disappears with the fifth.
        EXPECT_FALSE(sim.Vanished());
        Send(sim, Bytes("p"));
        EXPECT_TRUE(sim.Vanished());
    }
}

TEST(SimInstrumentTest, PulseTrainRelaxesAfterTheActinicFlashAndIsFlatWithout) {
    TestSequence sequence;
    sequence.pulses = 50;
    sequence.separationMinUs = 10;
    sequence.separationMaxUs = 100000;
    CSimInstrument sim(Strict());
    RunSequence(sim, sequence);
    const std::vector<double> relaxing = Levels(sim.LastReadout());

    sequence.parameterWords[0] = 0;  // no actinic flash
    // The same instrument runs again and replaces its last read-out, which is why the first levels
    // were copied out before.
    RunSequence(sim, sequence);
    const std::vector<double> flat = Levels(sim.LastReadout());

    auto first = [](const std::vector<double>& v) { return v.begin(); };
    // Only the first 50 words belong to pulses; the others must not enter the minimum and maximum.
    auto pulses = [](const std::vector<double>& v) { return v.begin() + 50; };
    const auto [flatMin, flatMax] = std::minmax_element(first(flat), pulses(flat));
    EXPECT_LT(*flatMax - *flatMin, 0.03);
    EXPECT_GT(*flatMin, 0.15);  // the probe alone gives a clear signal
    // Raised right after the flash, back close to the flat level at the end.
    EXPECT_GT(relaxing[0], *flatMax + 0.1);
    EXPECT_GT(relaxing[0], relaxing[49] + 0.1);
    EXPECT_NEAR(relaxing[49], flat[49], 0.05);
    // Runs over all 251 levels, not just the 50 pulses, so none may sit at either end of the 0 to
    // 1 scale.
    for (double v : relaxing) {
        EXPECT_GT(v, 0.04);
        EXPECT_LT(v, 0.96);
    }
}

TEST(SimInstrumentTest, SignalGrowsWithGainAndProbeAndVanishesWithoutLight) {
    auto mean = [](const TestSequence& sequence) {
        // A new instrument for each mean, so nothing carries over from the run before and the
        // sequences differ only in their settings.
        CSimInstrument sim;
        RunSequence(sim, sequence);
        const std::vector<double> v = Levels(sim.LastReadout());
        double sum = 0;
        for (int j = 0; j < sequence.pulses; ++j) {
            sum += v[static_cast<std::size_t>(j)];
        }
        return sum / sequence.pulses;
    };
    TestSequence dark;
    dark.parameterWords[0] = 0;
    dark.parameterWords[1] = 0;
    TestSequence base;
    // With the actinic flash off and the default probe on, any rise over the dark mean comes from
    // the probe light alone.
    base.parameterWords[0] = 0;
    TestSequence gain = base;
    gain.integrationGain = 1;
    EXPECT_NEAR(mean(dark), kSimBaseLevel, 0.005);
    EXPECT_GT(mean(base), mean(dark) + 0.1);
    EXPECT_GT(mean(gain), mean(base) + 0.1);
}

TEST(SimInstrumentTest, PulseHeightPairsHoldBaseAndPeak) {
    TestSequence sequence;
    sequence.pulses = 20;
    sequence.start = 'S';
    CSimInstrument sim(Strict());
    RunSequence(sim, sequence);
    const std::vector<double> v = Levels(sim.LastReadout());
    // Word 0 belongs to no pair. Pulse j has its base at 2 * j + 1 and its peak at 2 * j + 2, so
    // the first pair is words 1 and 2, and the last of the 20 is words 39 and 40.
    for (int j = 0; j < 20; ++j) {
        EXPECT_NEAR(v[static_cast<std::size_t>(2 * j + 1)], kSimBaseLevel, 0.01) << j;
        EXPECT_GT(v[static_cast<std::size_t>(2 * j + 2)] - v[static_cast<std::size_t>(2 * j + 1)],
                  0.1)
            << j;
    }
}

TEST(SimInstrumentTest, ScopeWaveformsFollowThePulsesAtTheProgrammedRate) {
    TestSequence sequence;  // actinic 100 us, probes of 10 us from 10 us after it
    sequence.reload = 226;  // 1.25 us per sample: 251 samples cover 313 us
    sequence.scopeSelector = 1;
    CSimInstrument sim(Strict());
    RunSequence(sim, sequence);
    const std::vector<double> preamp = Levels(sim.LastReadout());
    // A sample's time is its index times 1.25 us. Light lowers the preamplifier level, so the
    // flash and the probe show as dips below the dark level of about 0.9.
    EXPECT_LT(preamp[40], 0.7);                 // 50 us: inside the actinic flash
    EXPECT_NEAR(preamp[100], 0.9, 0.02);        // 125 us: dark between flash and probes
    EXPECT_LT(preamp[95], preamp[100] - 0.05);  // 118.75 us: during the first probe

    sequence.scopeSelector = 2;
    RunSequence(sim, sequence);
    const std::vector<double> integrator = Levels(sim.LastReadout());
    EXPECT_NEAR(integrator[40], kSimBaseLevel, 0.01);   // no probe yet
    // Sample 89 is at 111.25 us, just after the first probe starts at 110 us, and sample 95 at
    // 118.75 us is near its end at 120 us.
    EXPECT_GT(integrator[95], integrator[89] + 0.1);    // ramps up during the first probe
    EXPECT_NEAR(integrator[100], kSimBaseLevel, 0.01);  // reset after the A/D time
}

TEST(SimInstrumentTest, NoiseIsReproducibleFromTheSeed) {
    auto readout = [](std::uint64_t seed) {
        SimConfig config;
        config.seed = seed;
        CSimInstrument sim(config);
        RunSequence(sim, TestSequence{});
        // Returned by value, since the instrument that holds the read-out ends with this call.
        return sim.LastReadout();
    };
    EXPECT_EQ(readout(7), readout(7));
    EXPECT_NE(readout(7), readout(8));
}

}  // namespace
