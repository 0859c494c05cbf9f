#pragma once
// The data the simulated instrument measures. Levels are fractions of the A/D
// full scale, as the host reads them (v = 1 - r / 65536 for a raw word r); no
// light gives 0.05 and the strongest signal stays below 0.95, so noise never
// clips.
//
// - Pulse train (scope selector 0, started with "@s"): one sample per probing
//   pulse, the probe's response rising with its amplitude code, its duration
//   and the gains; after an actinic flash (amplitude code above 0) it is
//   raised and relaxes back with three exponentials (150 us, 3 ms, 300 ms).
//   Without actinic flash the level is flat.
// - Pulse height (started with "@S"): word 0 and the odd words hold the base
//   level, word 2j + 2 the base level plus the response of pulse j.
// - Scope selector 1, photodiode preamplifier: the light of the actinic flash
//   and the probing pulses as a band-limited waveform pulling the level down
//   from 0.9, sampled every (256 - K) / 24 us from the start of the actinic
//   flash. Pulse i fires at the end of the actinic flash plus its pulse time.
// - Scope selector 2, integrator output: a ramp during each probing pulse that
//   holds until the A/D time has passed and then resets to the base level.
// Every sample gets Gaussian noise from the seeded source.

#include <array>
#include <cstdint>

#include "device/sim/sim_noise.h"
#include "device/sim/sim_sequence.h"

using SimReadout = std::array<std::uint16_t, kReadoutWords>;

// Level with no light on the photodiode.
constexpr double kSimBaseLevel = 0.05;

// The words of one read-out for the sequence as programmed.
SimReadout SimulateReadout(const SimSequence& sequence, CSimNoise& noise);

// Raw word of a level, rounded and kept within 0..65535.
std::uint16_t SimLevelToWord(double level);
