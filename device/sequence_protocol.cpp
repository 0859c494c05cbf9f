/*
 * Turns the settings of one sequence into command bytes, and the read-out words into scaled
 * values. PlanSequence calls the small encoders in wire order and lets CommandWriter collect their
 * results, one vector per command. The revision acts through the first interval, which is limited
 * first and then encoded; the later intervals grow from the limited value. ConvertReadout needs
 * the settings the plan was made from, because pulse count and pulse height mode decide how the
 * words are read.
 */
#include "device/sequence_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A revision 0 instrument takes no first interval above this, in us.
constexpr int kRevision0MaxFirstInterval = 1000;
// Interval ticks from here on go in steps of whole microseconds.
constexpr int kRangeZeroTickLimit = 65530;
// Steps of D + 1 us: D grows by one every 65000 us.
constexpr int kRangeStepUs = 65000;
// Pulse height mode: differences are formed for the first 125 pairs.
constexpr int kPulseHeightPairs = 125;

// Truncation towards zero; a value that no int holds (or NaN) gives 0, the
// low bits the instrument would see of an invalid conversion.
int TruncToInt(double value) {
    // The limits sit just outside int's range because truncation brings -2147483648.5 back in.
    // Testing this way round also catches NaN, which fails both comparisons.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return 0;
    }
    return static_cast<int>(value);
}

bool PulseHeightApplies(const SequenceSettings& settings) {
    return settings.pulseHeight && settings.scope == ScopeChannel::None;
}

// Command() opens a new entry and the other methods append to the last one, so a Command() must
// come first: back() on an empty list is undefined.
class CommandWriter {
public:
    explicit CommandWriter(std::vector<std::vector<std::uint8_t>>& commands)
        : m_commands(commands) {}

    void Command(char command) {
        m_commands.push_back({kCommandPrefix, static_cast<std::uint8_t>(command)});
    }
    void Byte(int value) { m_commands.back().push_back(static_cast<std::uint8_t>(value & 0xFF)); }
    void Word(int value) {
        Byte(value >> 8);
        Byte(value);
    }
    void Interval(const IntervalCode& code) {
        if (code.range >= 0) {
            Byte(code.range);
        }
        Word(code.word);
    }

private:
    std::vector<std::vector<std::uint8_t>>& m_commands;
};

}  // namespace

int AmplitudeCode(int milliamps) {
    // The 64-bit product cannot overflow. 625 mA gives 32768; 1250 mA gives 65536, which is held
    // at 65535.
    const std::int64_t code = static_cast<std::int64_t>(milliamps) * 65536 / 1250;
    return code > 0xFFFF ? 0xFFFF : static_cast<int>(code);
}

int DurationCode(int us) {
    return us * kTicksPerUs;
}

int AdcTimeCode(bool locked, int lockDurationUs, double adcTimeUs) {
    if (locked) {
        return DurationCode(lockDurationUs);
    }
    // 5.0 us gives 120.5, truncated to 120.
    return TruncToInt(adcTimeUs * kTicksPerUs + 0.5);
}

int TriggerByte(bool external, bool fallingEdge) {
    return (external ? 1 : 0) + (fallingEdge ? 2 : 0);
}

int ReloadByte(int rateIndex) {
    switch (rateIndex) {
        case 1:
            return 196;  // 2.5 us, 400 kHz
        case 2:
            return 136;  // 5 us, 200 kHz
        case 3:
            return 16;  // 10 us, 100 kHz
        default:
            return 226;  // 1.25 us, 800 kHz
    }
}

double ScopeSampleStepUs(int reload) {
    return (256 - reload) / static_cast<double>(kTicksPerUs);
}

IntervalCode EncodeInterval(double us) {
    if (us * kTicksPerUs < kRangeZeroTickLimit) {
        return {0, TruncToInt(kIntervalWordBase - us * kTicksPerUs)};
    }
    // D is chosen so that us / (D + 1) stays below 65000 and fits the word: 3000 us gives D = 0
    // and word 62535, 130000 us gives D = 2 and word 22201.
    const int d = TruncToInt(us / kRangeStepUs);
    return {kRangeByteBase - d, TruncToInt(kIntervalWordBase - us / (d + 1.0))};
}

IntervalCode EncodeFirstInterval(int us, int revision) {
    const int biasedWord = kFirstIntervalWordBase - kTicksPerUs * us;
    if (revision != 1) {
        return {-1, biasedWord};
    }
    // At 1000 us revision 1 gets range 0 and word 41567, where EncodeInterval alone gives 41535;
    // in the other ranges the word stays as it is.
    IntervalCode code = EncodeInterval(us);
    if (code.range == 0) {
        code.word = biasedWord;
    }
    return code;
}

int FirstSeparationUs(int separationMin, int revision) {
    // An unknown revision (-1) is limited like revision 0, which keeps the lone word of
    // EncodeFirstInterval within 16 bits.
    if (revision != 1 && separationMin > kRevision0MaxFirstInterval) {
        return kRevision0MaxFirstInterval;
    }
    return separationMin;
}

int RevisionOfSerialNumber(const std::string& serialNumber, int previous) {
    if (serialNumber.empty()) {
        return 0;
    }
    return serialNumber == kRevision1SerialNumber ? 1 : previous;
}

SequencePlan PlanSequence(const SequenceSettings& settings) {
    SequencePlan plan;
    CommandWriter out(plan.commands);
    const int n = settings.pulses;

    out.Command(kCommandTrigger);
    out.Byte(TriggerByte(settings.extTrigger, settings.fallingEdge));

    out.Command(kCommandPulses);
    out.Word(AmplitudeCode(settings.actinicAmplitude));
    out.Word(AmplitudeCode(settings.probeAmplitude));
    out.Word(DurationCode(settings.actinicDuration));
    out.Word(DurationCode(settings.probeDuration));
    out.Word(AdcTimeCode(settings.adcSampleLock, settings.adcLockDuration, settings.adcTime));

    out.Command(kCommandTrain);
    out.Byte(n);
    plan.separationMin = FirstSeparationUs(settings.separationMin, settings.deviceRevision);
    out.Interval(EncodeFirstInterval(plan.separationMin, settings.deviceRevision));

    // n intervals growing geometrically from min * f to min * f^n; pulse i
    // comes at min + min * f + ... + min * f^i after the actinic flash.
    const double f =
        std::pow(static_cast<double>(settings.separationMax) / plan.separationMin, 1.0 / (n - 1));
    // With n = 2 and 10 to 1000 us, f is 100: the pulses come at 10 and 1010 us, the intervals
    // sent here are 1000 and 100000 us, and trainUs ends at 101010. The exponent 1 / (n - 1) needs
    // n to be at least 2.
    double s = plan.separationMin;
    double t = plan.separationMin;
    plan.timeAxis.reserve(static_cast<std::size_t>(std::max(n, settings.scopePoints)));
    for (int i = 0; i < n; ++i) {
        plan.timeAxis.push_back(t);
        s *= f;
        t += s;
        out.Interval(EncodeInterval(s));
    }
    plan.trainUs = t;

    const int reload = ReloadByte(settings.rateIndex);
    if (settings.scope != ScopeChannel::None) {
        plan.timeAxis.resize(static_cast<std::size_t>(std::max(n, settings.scopePoints)));
        for (int j = 0; j < settings.scopePoints; ++j) {
            plan.timeAxis[static_cast<std::size_t>(j)] = (256 - reload) * j / double(kTicksPerUs);
        }
    }

    out.Command(kCommandIntegrator);
    out.Byte(settings.integrationGain);
    out.Command(kCommandPreamp);
    out.Byte(settings.preampGain);
    out.Command(kCommandScope);
    out.Byte(static_cast<int>(settings.scope));
    out.Byte(reload);

    // Has to stay the last command: ExchangeSequence checks the queue just before the last entry,
    // because that one starts the train.
    out.Command(PulseHeightApplies(settings) ? kCommandStartPulseHeight : kCommandStart);
    return plan;
}

double ReadoutValue(std::uint16_t raw, double offset, double scale, bool inverted) {
    // Raw 32768 gives 0.5; with offset 0.1 and scale 2 that becomes 0.8, or -0.8 when inverted.
    const double v = 1.0 - raw / 65536.0;
    return (v - offset) * scale * (inverted ? -1.0 : 1.0);
}

ConvertedReadout ConvertReadout(const ReadoutWords& words, const SequenceSettings& settings) {
    ConvertedReadout out;
    SequenceValues& values = out.values;
    for (int j = 0; j < kReadoutWords; ++j) {
        values[j] = ReadoutValue(words[j], settings.offset, settings.scale, settings.invertSamples);
    }
    const int n = settings.pulses;
    // Pulse height: word 2j + 1 holds the level before pulse j, word 2j + 2
    // the level after it. In place is safe: 2j + 1 > j.
    if (PulseHeightApplies(settings)) {
        // The offset cancels in the difference, and word 0 is not used. With n = 130, values 125
        // to 129 become 0 and take part in the minimum and maximum below.
        for (int j = 0; j < n; ++j) {
            values[j] = j < kPulseHeightPairs ? values[2 * j + 2] - values[2 * j + 1] : 0.0;
        }
    }
    out.minimum = values[0];
    out.maximum = values[0];
    for (int j = 0; j < n; ++j) {
        if (values[j] > out.maximum) {
            out.maximum = values[j];
        }
        if (values[j] < out.minimum) {
            out.minimum = values[j];
        }
    }
    return out;
}
