#pragma once
// The measurement sequence as pure functions: the settings of one sequence
// to the bytes that program and start it, and the read-out words back to
// calibrated values. Nothing here talks to the link (device/sequence_exchange.h
// does) or reads a window or a record (the view snapshots them).
//
// Encodings: a byte is the low eight bits of the value computed; a word goes
// high byte first; times go in ticks of 1/24 us.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/wire_protocol.h"

// Which signal the instrument samples at a fixed rate; the value is the scope
// selector byte after "@*".
enum class ScopeChannel { None = 0, Preamp = 1, Integrator = 2 };

// Everything one sequence is programmed and converted with.
struct SequenceSettings {
    int actinicAmplitude = 0;  // mA
    int actinicDuration = 0;   // us
    int probeAmplitude = 0;    // mA
    int probeDuration = 0;     // us
    int pulses = 2;            // n, 2 .. 250
    int separationMin = 10;    // us, first pulse separation as the user set it
    int separationMax = 1000;  // us, last pulse separation
    ScopeChannel scope = ScopeChannel::None;
    int rateIndex = 0;           // scope sampling rate 0..3
    bool extTrigger = false;     // trigger byte bit 0
    bool fallingEdge = false;    // trigger byte bit 1, sent also without the external trigger
    bool pulseHeight = false;    // in modes without scope: "@S", pair differences
    int deviceRevision = -1;     // -1 unknown, 0, or 1
    bool adcSampleLock = true;   // A/D sample at the end of the probing pulse
    int adcLockDuration = 0;     // us, the probing duration the locked sample follows
    double adcTime = 5.0;        // us, the A/D sample time when not locked
    int integrationGain = 0;     // 0 = 1x, 1 = 10x
    int preampGain = 0;          // 0 = 1x, 1 = 10x
    double offset = 0.0;         // subtracted from each sample (fraction of full scale)
    double scale = 1.0;          // each sample is multiplied by it after the offset
    bool invertSamples = false;  // the photodiode preamplifier's output runs the other way
    int scopePoints = 0;         // points of the scope time axis
};

// Amplitude in mA to the instrument's code: 65536 counts for 1250 mA, held at
// the largest word so that the full scale does not wrap to zero.
int AmplitudeCode(int milliamps);
// A duration in us as ticks.
int DurationCode(int us);
// The A/D sample: at the end of the probing pulse when locked, else after
// adcTimeUs rounded to the nearest tick.
int AdcTimeCode(bool locked, int lockDurationUs, double adcTimeUs);
// 1 for the external trigger plus 2 for the falling edge.
int TriggerByte(bool external, bool fallingEdge);
// Timer reload byte K of the scope sampling rate: a sample every (256 - K) / 24 us.
int ReloadByte(int rateIndex);
// Time between two scope samples, in us.
double ScopeSampleStepUs(int reload);

// An interval as the instrument counts it: a range byte (-1 when the word goes
// alone) and a word.
struct IntervalCode {
    int range;
    int word;
    friend bool operator==(const IntervalCode&, const IntervalCode&) = default;
};
// Range 0 and ticks below 65535 while the ticks stay below 65530; longer
// intervals count steps of D + 1 us below 65535 with range 255 - D.
IntervalCode EncodeInterval(double us);
// The interval before the first pulse. Revision 1: as EncodeInterval, but a
// range 0 word counts 32 ticks more; any other revision: the word alone,
// 65567 - 24 us.
IntervalCode EncodeFirstInterval(int us, int revision);
// The first separation an instrument of that revision takes: above 1000 us
// only for revision 1.
int FirstSeparationUs(int separationMin, int revision);
// The revision a bridge's serial number tells: 0 for an empty one, 1 for the
// revision 1 serial number, else the previous value.
int RevisionOfSerialNumber(const std::string& serialNumber, int previous);

// One sequence as it goes out, each command with its data bytes; every byte
// is answered by one byte.
struct SequencePlan {
    std::vector<std::vector<std::uint8_t>> commands;  // "@T" ... the start command
    double trainUs = 0.0;   // the first separation and the n intervals after it
    int separationMin = 0;  // the first separation used (FirstSeparationUs)
    // The record's time axis as the sequence writes it: the pulse times,
    // replaced by the scope sample times in a scope mode.
    std::vector<double> timeAxis;
};
SequencePlan PlanSequence(const SequenceSettings& settings);

using ReadoutWords = std::array<std::uint16_t, kReadoutWords>;
using SequenceValues = std::array<double, kReadoutWords>;

// A raw word r as a value: v = 1 - r / 65536, then (v - offset) * scale,
// negated for inverted samples.
double ReadoutValue(std::uint16_t raw, double offset, double scale, bool inverted);

// The read-out as values with their smallest and largest among the first n.
// In pulse height mode value j is the difference of words 2j + 2 and 2j + 1
// for j < 125, and 0 up to n.
struct ConvertedReadout {
    SequenceValues values{};
    double minimum = 0.0;
    double maximum = 0.0;
};
ConvertedReadout ConvertReadout(const ReadoutWords& words, const SequenceSettings& settings);
