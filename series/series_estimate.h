#pragma once
// How long a series will take, from its steps' averages, repetition periods,
// pulse trains, waits and repeat intervals and the link's own time (its
// opening, each sequence's traffic, the quiet it keeps before it closes),
// and the statement of a plan before it starts: "12 steps, 120 averages,
// about 42 min".

#include <string>
#include <vector>

#include "device/bridge_selection.h"
#include "series/series_steps.h"

// The link's time besides the pulse trains.
struct LinkTimes {
    // From the start to the first sequence: the bridge configured and settled.
    double openingS = 0.0;
    // Each sequence's lock-step exchange of its commands and its read-out.
    double sequenceS = 0.0;
    // After the last read-out: the quiet the link keeps before it closes.
    double closingS = 0.0;
};
// A bridge to the instrument (FTDI or a serial tty): about a second of
// lock-step traffic per sequence.
extern const LinkTimes kBridgeLinkTimes;
// The simulated instrument inside the process: a few milliseconds per
// sequence, as measured.
extern const LinkTimes kSimulatedLinkTimes;
LinkTimes LinkTimesOf(const DeviceChoice& device);

// When each step from step first (index, from 0) on starts and ends, in
// seconds from the series' start (the link's opening, and the darkness
// before it, come first): the first entry is step first's.
struct StepTimes {
    double startS = 0.0;
    double endS = 0.0;
};
std::vector<StepTimes> EstimateStepTimes(const ResolvedSeries& series, std::size_t first,
                                         const LinkTimes& link);
// Seconds from the series' start until its link closed, from step first on.
double EstimateSeriesSeconds(const ResolvedSeries& series, std::size_t first = 0,
                             const LinkTimes& link = kBridgeLinkTimes);

// A count with its noun: "1 average", "4 averages".
std::string CountText(long count, const char* one, const char* many);
// "40 s", "42 min", "2 h 5 min" (minutes from 90 s on, hours from 90 min on).
std::string SpanText(double seconds);
// "about 40 s", "about 42 min", "about 2 h 5 min".
std::string DurationText(double seconds);

// What comes before a step, as the dry run and the window write it: "after
// 60 s dark", "every 5 min" (a repeat's later runs), or "".
std::string StepWaitText(const SeriesStep& step);

// "12 steps, 120 averages, about 42 min" (from step first on).
std::string PlanStatement(const ResolvedSeries& series, std::size_t first = 0,
                          const LinkTimes& link = kBridgeLinkTimes);
