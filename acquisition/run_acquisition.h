#pragma once
// The worker's side of a measurement run: the averages of a run measured on
// an open link, each handed over as soon as it is complete, with the
// repetition period between them. It reads nothing of the window or the
// document: what it needs was copied into the plan when the run started.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "device/bridge_selection.h"
#include "device/sequence_exchange.h"
#include "record/wqddoc.h"

// What a run measures, taken from the window and the document at Start.
struct RunPlan {
    SequenceSettings settings;  // the sequence with the form's actinic amplitude
    int averages = 1;
    int repetitionS = 0;  // from the start of one average to the next
    int pulses = 0;
    bool backgroundCompensation = false;
    int points = 0;  // the points the record keeps of each average (its m_nPoints)
    // The instrument whose link the run opens, chosen on the user-interface
    // thread when the plan is made.
    DeviceChoice device;
};

// A sequence's smallest and largest value.
struct ValueRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// One completed average.
struct MeasuredAverage {
    int index = 0;
    std::array<double, kMaxPoints> row{};
    ValueRange signal;
    std::optional<ValueRange> background;   // with background compensation
    std::array<double, kMaxPoints> time{};  // the time axis of its sequence
    // The bridge and the instrument its sequences ran on.
    std::string serialNumber;
    int deviceRevision = -1;
};

// What the worker reports while it runs; each is called on the worker thread.
struct RunReports {
    // After every sequence, successful or not: what it leaves in the window.
    std::function<void(const SequenceOutcome&)> sequenceDone;
    std::function<void(const MeasuredAverage&)> averageDone;
    // Average index (from 0) is being measured.
    std::function<void(int index)> measuring;
    // After averagesDone averages, the next starts in secondsLeft seconds;
    // at least once a second during the pause.
    std::function<void(int averagesDone, unsigned secondsLeft)> waiting;
    // An offset calibration measured this offset.
    std::function<void(double offset)> offsetMeasured;
};

// Measures the plan's averages; kSequenceOk, or the result of the sequence
// that failed or was stopped (kSequenceStopped also for a stop in a pause).
// An average whose answers fell out of step is measured once more after a
// purge of the link; out of step again, the run ends with it.
int AcquireAverages(CUsbPort& port, RunPlan plan, const std::stop_token& stop,
                    const RunReports& reports);

// One sequence; the outcome's traces go to reports.sequenceDone. A stop
// during its train leaves the instrument busy until the train ends; the next
// sequence on any link waits for that first (WaitForInstrument).
SequenceOutcome MeasureSequence(CUsbPort& port, const SequenceSettings& settings,
                                const RunReports& reports);
// Waits (stoppably) until a train a stopped sequence left running is over,
// then discards what the instrument sent meanwhile. False when stopped.
bool WaitForInstrument(CUsbPort& port, const std::stop_token& stop);

// Sleeps on AfxClock() until targetMs (the pause between averages, the
// darkness before a series' step) in slices of a second at most, each ended
// at once by a stop; before each slice eachSecond hears the seconds left.
// False when stopped.
bool SleepUntil(std::uint64_t targetMs, const std::stop_token& stop,
                const std::function<void(unsigned secondsLeft)>& eachSecond);

// The time axis a sequence gives its points (at most kMaxPoints).
void WriteTimeAxis(const SequencePlan& plan, double* time);
