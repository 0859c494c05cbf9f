#pragma once
// The worker's side of a series: its steps measured one after the other on
// one open link, each as a run of its averages, with the darkness before a
// step and a repeat's interval waited on AfxClock() in slices that a stop
// ends at once. It reads nothing of a window or a document.
//
// A step's last average is confirmed in the darkness after it or, when that
// is shorter than the link's quiet time, by the next step's first start
// check (CLinkAcquisition), so that the steps follow each other without a
// wait of their own; the last step's gets the quiet time before the link
// closes. A step therefore ends (stepEnded) only then, and the next begins
// (stepStarted) after it.

#include <cstdint>
#include <functional>
#include <stop_token>

#include "acquisition/run_acquisition.h"
#include "series/series_steps.h"

class CUsbPort;

// What the worker reports; each is called on the worker thread, in order.
struct SeriesReports {
    // The reports of each step's run, between stepStarted and stepEnded.
    RunReports run;
    // Step index (from 0) starts in secondsLeft seconds: the darkness before
    // it or its repeat's interval; at least once a second.
    std::function<void(std::size_t index, unsigned secondsLeft)> waiting;
    // Step index started at startMs (AfxClock()), lateS seconds after its
    // repeat's interval asked (0 when on time), and measures plan: the step's
    // run plan, made here once with the revision the instrument told.
    std::function<void(std::size_t index, std::uint64_t startMs, double lateS, const RunPlan& plan)>
        stepStarted;
    // Step index ended with that result (kSequenceOk when all its averages
    // were measured).
    std::function<void(std::size_t index, int result)> stepEnded;
};

// Measures the steps from index first on, on the link to device; kSequenceOk,
// or the result of the step that failed or was stopped (kSequenceStopped also
// for a stop in a wait).
// A repeat's runs start every_s apart, counted from the first of its runs
// measured here; a run that the one before delays starts at once.
int MeasureSeriesSteps(CUsbPort& port, const ResolvedSeries& series, std::size_t first,
                       const DeviceChoice& device, const std::stop_token& stop,
                       const SeriesReports& reports);
