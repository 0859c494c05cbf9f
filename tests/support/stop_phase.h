#pragma once
// A stop in one phase of a run on the simulated instrument, in virtual time:
// the instrument's misbehaviour and the run's settings that put the run in
// that phase at the moment of the stop, and the averages it keeps.

#include <cstdint>
#include <ostream>

#include "device/sim/sim_instrument.h"

// A sequence of a new document's settings (10 pulses): 571 answers.
constexpr int kAnswersPerSequence = 571;
// How soon after the press a stop takes effect.
constexpr std::uint64_t kStopWithinMs = 100;

struct StopPhase {
    const char* name;
    SimConfig config;
    int pulses;
    int separationMax;  // µs
    int repetition;     // s
    std::uint64_t stopAtMs;
    int averagesKept;
};
inline void PrintTo(const StopPhase& c, std::ostream* os) {
    *os << c.name;
}
