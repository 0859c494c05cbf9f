#pragma once
// Test helper: the bytes a host sends to program and start one measurement
// sequence, from instrument codes rather than from a window's settings (the
// intervals encoded by the host's own functions), so that the device tests
// and the lock-step benchmark can drive the simulated instrument.

#include <array>
#include <cstdint>
#include <vector>

#include "device/sequence_protocol.h"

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

// The n intervals after the first: min * f, min * f^2, ... min * f^n.
std::vector<double> TrainIntervalsUs(const TestSequence& sequence);
// Length of the train as the host computes it: min plus the n intervals.
double TrainLengthUs(const TestSequence& sequence);

// "@T" .. "@*" with their data, then the start command unless start is 0.
std::vector<std::uint8_t> ProgramBytes(const TestSequence& sequence);
