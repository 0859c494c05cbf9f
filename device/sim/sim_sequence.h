#pragma once
// The measurement sequence as the simulated instrument understood it from the
// wire: every command's data, decoded the way the host encodes it.

#include <array>
#include <cstdint>
#include <vector>

#include "device/wire_protocol.h"

// One interval of the pulse train as sent: range byte (-1 when the word came
// without one), word, and the interval it stands for in microseconds.
struct SimInterval {
    int range = -1;
    int word = -1;
    double us = 0.0;
};

// What the host programmed. Fields the host has not sent yet hold -1.
struct SimSequence {
    int trigger = -1;  // byte after "@T": 1 external trigger, 2 falling edge
    // The five words after "@p": actinic amplitude code, probing amplitude
    // code, actinic duration, probing duration, A/D time (ticks of 1/24 us).
    std::array<int, 5> parameterWords{-1, -1, -1, -1, -1};
    int pulses = -1;                     // n, the byte after "@t"
    SimInterval firstInterval;           // the interval before the first pulse
    std::vector<SimInterval> intervals;  // the n intervals that follow
    int integrationGain = -1;            // byte after "@g"
    int preampGain = -1;                 // byte after "@G"
    int scopeSelector = -1;              // first byte after "@*": 0 none, 1 preamp, 2 integrator
    int reload = -1;                     // second byte after "@*": K, step (256 - K) / 24 us
    char start = 0;                      // 's' or 'S' once started

    // Length of the train in microseconds: the first interval and the n others.
    double TrainUs() const;
    // Time of pulse i (i = 0 .. n-1) after the actinic flash, as the host's time
    // axis: the first interval, then each following interval added.
    std::vector<double> PulseTimesUs() const;
};

// Interval of a range byte and word: range 0 counts ticks of 1/24 us below
// 65535; range 255 - D counts steps of D + 1 us.
double DecodeIntervalUs(int range, int word);
// The first interval: with a range byte (revision 1) ticks count below 65567
// for range 0, otherwise as DecodeIntervalUs; without one (range < 0) ticks
// below 65567.
double DecodeFirstIntervalUs(int range, int word);
