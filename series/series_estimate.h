#pragma once
// How long a series will take, from its steps' averages, repetition periods,
// pulse trains, waits and repeat intervals, and the statement of a plan
// before it starts: "12 steps, 120 averages, about 42 min".

#include <string>

#include "series/series_steps.h"

// What one sequence costs besides its pulse train: the lock-step exchange of
// its commands and the read-out, on a real instrument about a second.
inline constexpr double kSequenceExchangeS = 1.0;

// Seconds from the start of the series' first step (after the waits before
// it) to the end of the last, from step first (index, from 0) on.
double EstimateSeriesSeconds(const ResolvedSeries& series, std::size_t first = 0);

// "40 s", "42 min", "2 h 5 min" (minutes from 90 s on, hours from 90 min on).
std::string SpanText(double seconds);
// "about 40 s", "about 42 min", "about 2 h 5 min".
std::string DurationText(double seconds);

// A count with its noun: "1 average", "4 averages".
std::string CountText(long count, const char* one, const char* many);

// "12 steps, 120 averages, about 42 min" (from step first on).
std::string PlanStatement(const ResolvedSeries& series, std::size_t first = 0);
