#pragma once
// Test helper: the bytes a host sends to program and start one measurement
// sequence, encoded the way the host encodes them, so that the device tests
// and the lock-step benchmark can drive the simulated instrument.

#include <array>
#include <cstdint>
#include <vector>

struct TestSequence {
    int trigger = 0;
    std::array<int, 5> parameterWords{26214, 5242, 2400, 240, 240};
    int pulses = 10;
    int revision = 1;  // 1: first interval with a range byte
    int separationMinUs = 10;
    int separationMaxUs = 1000;
    int integrationGain = 0;
    int preampGain = 0;
    int scopeSelector = 0;
    int reload = 226;
    char start = 's';  // 0: leave the start command out
};

struct EncodedInterval {
    int range;  // -1: the word goes alone
    int word;
};

// Interval of s microseconds, and the first interval of the train.
EncodedInterval EncodeInterval(double us);
EncodedInterval EncodeFirstInterval(int us, int revision);

// The n intervals after the first: min * f, min * f^2, ... min * f^n.
std::vector<double> TrainIntervalsUs(const TestSequence& sequence);
// Length of the train as the host computes it: min plus the n intervals.
double TrainLengthUs(const TestSequence& sequence);

// "@T" .. "@*" with their data, then the start command unless start is 0.
std::vector<std::uint8_t> ProgramBytes(const TestSequence& sequence);
