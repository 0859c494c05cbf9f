/*
 * Turns a TestSequence into the byte stream that programs the instrument. ProgramBytes writes the
 * commands in a fixed order, each as '@' and a letter followed by its data, with words sent high
 * byte first. The interval list and the train length share one geometric series, so the bytes and
 * the expected duration agree.
 */
#include "tests/device/sequence_bytes.h"

#include <cmath>

namespace {

void PutByte(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutWord(std::vector<std::uint8_t>& out, int value) {
    PutByte(out, value >> 8);
    PutByte(out, value);
}

void PutCommand(std::vector<std::uint8_t>& out, char command) {
    out.push_back('@');
    out.push_back(static_cast<std::uint8_t>(command));
}

void PutInterval(std::vector<std::uint8_t>& out, IntervalCode interval) {
    // A negative range marks a first interval without a range byte; only its word is sent.
    if (interval.range >= 0) {
        PutByte(out, interval.range);
    }
    PutWord(out, interval.word);
}

}  // namespace

std::vector<double> TrainIntervalsUs(const TestSequence& sequence) {
    const double min = sequence.separationMinUs;
    // Needs at least two pulses, since the exponent divides by pulses - 1. For 10 to 1000 us and 2
    // pulses f is 100, giving 1000 and 100000: the last interval exceeds the maximum by the factor
    // f.
    const double f = std::pow(sequence.separationMaxUs / min, 1.0 / (sequence.pulses - 1));
    std::vector<double> intervals;
    double s = min;
    for (int i = 0; i < sequence.pulses; ++i) {
        s *= f;
        intervals.push_back(s);
    }
    return intervals;
}

double TrainLengthUs(const TestSequence& sequence) {
    double t = sequence.separationMinUs;
    for (double s : TrainIntervalsUs(sequence)) {
        t += s;
    }
    return t;
}

std::vector<std::uint8_t> ProgramBytes(const TestSequence& sequence) {
    std::vector<std::uint8_t> out;
    PutCommand(out, 'T');
    PutByte(out, sequence.trigger);
    PutCommand(out, 'p');
    for (int word : sequence.parameterWords) {
        PutWord(out, word);
    }
    PutCommand(out, 't');
    PutByte(out, sequence.pulses);
    PutInterval(out, EncodeFirstInterval(sequence.separationMinUs, sequence.revision));
    for (double s : TrainIntervalsUs(sequence)) {
        PutInterval(out, EncodeInterval(s));
    }
    PutCommand(out, 'g');
    PutByte(out, sequence.integrationGain);
    PutCommand(out, 'G');
    PutByte(out, sequence.preampGain);
    PutCommand(out, '*');
    PutByte(out, sequence.scopeSelector);
    PutByte(out, sequence.reload);
    if (sequence.start) {
        PutCommand(out, sequence.start);
    }
    return out;
}
