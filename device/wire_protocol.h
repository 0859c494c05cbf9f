#pragma once
// The instrument's side of the wire as both ends know it: the command
// characters, the counts and fixed bytes of one measurement sequence and the
// bases of the interval words. The host encodes with device/sequence_protocol.h;
// the simulated instrument decodes with its own code (device/sim/), so that it
// keeps checking the host.
//
// Every byte the host writes is answered by one byte, except the read-out key.
// Words go high byte first; times go in ticks of 1/24 us.

#include <cstdint>

// Every command is this byte and one command character.
inline constexpr std::uint8_t kCommandPrefix = '@';
inline constexpr char kCommandTrigger = 'T';     // 1 byte: trigger options
inline constexpr char kCommandPulses = 'p';      // 5 words: amplitudes, durations, A/D time
inline constexpr char kCommandTrain = 't';       // n, the first interval, n intervals
inline constexpr char kCommandIntegrator = 'g';  // 1 byte: integrator gain
inline constexpr char kCommandPreamp = 'G';      // 1 byte: preamplifier gain
inline constexpr char kCommandScope = '*';       // 2 bytes: scope selector, reload byte
inline constexpr char kCommandStart = 's';
inline constexpr char kCommandStartPulseHeight = 'S';
inline constexpr char kCommandReadout = 'r';  // then the key, not answered by an echo

// Follows "@r"; the instrument answers it with the read-out header and words.
inline constexpr std::uint8_t kReadoutKey = 0xFC;
inline constexpr int kReadoutHeaderBytes = 3;
// 16-bit words of one read-out, whatever the pulse count.
inline constexpr int kReadoutWords = 251;

// The pulse count is one byte; the form admits 2 to 250.
inline constexpr int kMaxPulses = 250;
// Number of words after "@p".
inline constexpr int kPulseParameterWords = 5;

inline constexpr int kTicksPerUs = 24;
// An interval word with range byte 0 counts ticks below this base; a range
// byte 255 - D counts steps of D + 1 us below it.
inline constexpr int kIntervalWordBase = 65535;
inline constexpr int kRangeByteBase = 255;
// The word of the first interval counts ticks below this base (32 ticks more).
inline constexpr int kFirstIntervalWordBase = 65567;

// Serial number of the bridge of a revision 1 instrument; any other
// instrument takes the first interval as a word alone.
inline constexpr const char* kRevision1SerialNumber = "A800c6Jg";
