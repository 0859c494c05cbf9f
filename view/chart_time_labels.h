#pragma once
// Tick labels of the log time axis as times: the axis's values are log10 of
// the time in µs, its ticks lie on whole decades.

#include <string>

// The time 10^log10Microseconds µs, rounded to its decade, with an SI prefix
// of seconds: 1 gives "10 µs", 3 gives "1 ms", 6 gives "1 s", -1 "100 ns".
// Decades beyond the prefixes are written as a power of ten of seconds.
std::string DecadeTimeLabel(double log10Microseconds);

// The time 10^log10Microseconds µs to three significant digits with an SI
// prefix of seconds: 1.4 gives "25.1 µs", 3 gives "1 ms", 3.5 "3.16 ms".
std::string LogTimeLabel(double log10Microseconds);
