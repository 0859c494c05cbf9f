#pragma once
// The worker's side of a measurement run: the averages of a run measured on
// an open link, each handed over as soon as it is complete, with the
// repetition period between them. It reads nothing of the window or the
// document: what it needs was copied into the plan when the run started.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// The runs measured one after another on one open link: the run of a window
// or of wqdtool, or the steps of a series. An average is handed over
// (averageDone) only once the link confirmed that its read-out was in step:
// when the link stayed quiet for kReadoutQuietMs after it, watched in the
// wait that follows it (so that a longer wait costs no time), or, when the
// link is used sooner, when the next sequence's start check found nothing
// waiting. A byte in between means the read-out was shifted: the average is
// discarded and, after a purge of the link, measured once more, as an
// average whose own answers fell out of step is; out of step again, its run
// ends with kSequenceOutOfStep.
class CLinkAcquisition {
public:
    CLinkAcquisition(CUsbPort& port, const std::stop_token& stop);
    CLinkAcquisition(const CLinkAcquisition&) = delete;
    CLinkAcquisition& operator=(const CLinkAcquisition&) = delete;

    // Measures the plan's averages; kSequenceOk, or the result of the
    // sequence that failed or was stopped (kSequenceStopped also for a stop
    // in a pause). Its last average is left for the link's next use to
    // confirm (Measure, WaitUntil or Close). begun runs once what the link
    // measured before is confirmed, just before the run's first average is
    // reported as measuring; ended(result) runs once the run is over and its
    // last average was confirmed or discarded. A run that has not begun when
    // it ends (a failure confirming what came before) reports neither.
    int Measure(const RunPlan& plan, const RunReports& reports, std::function<void()> begun = {},
                std::function<void(int result)> ended = {});
    // Waits until untilMs (AfxClock()): first it watches the link for the
    // average not yet confirmed, then it sleeps in slices that a stop ends at
    // once, reporting the seconds left at least once a second. kSequenceOk,
    // kSequenceStopped, or the failure of measuring a shifted average again.
    int WaitUntil(std::uint64_t untilMs, const std::function<void(unsigned secondsLeft)>& waiting);
    // The link closes after what was measured: the average not yet confirmed
    // gets its quiet time. Shifted, it is measured again while result is
    // kSequenceOk (unless a stop was asked for), and discarded otherwise.
    // Returns result, or what ended the run of the shifted average.
    int Close(int result);

private:
    struct Run {
        RunPlan plan;  // with the traces its sequences leave for the next
        RunReports reports;
        std::function<void()> begun;
        std::function<void(int)> ended;
        bool started = false;       // its first average was reported as measuring
        std::optional<int> result;  // once Measure returned
    };
    struct Unconfirmed {
        std::shared_ptr<Run> run;
        MeasuredAverage average;
        std::uint64_t readoutMs = 0;  // when its last sequence's read-out ended
        bool measuredAgain = false;
    };

    // Measures average index of the run until its answers are in step and
    // leaves it unconfirmed; again: this is its second measurement.
    int TakeAverage(const std::shared_ptr<Run>& run, int index, bool again);
    // The unconfirmed average was shifted: measured once more, or, measured
    // twice already, its run ends out of step (stopped when a stop was asked).
    int MeasureAgain();
    void Confirm();
    // The unconfirmed average is dropped; its run ends with result.
    void Discard(int result);
    // Calls the run's ended once it has begun, its result is known and none
    // of its averages waits for confirmation.
    void EndIfOver(Run& run);

    CUsbPort& m_port;
    std::stop_token m_stop;
    std::optional<Unconfirmed> m_unconfirmed;
};

// The averages of one run on a link that closes after it (CLinkAcquisition's
// Measure and Close).
int AcquireAverages(CUsbPort& port, const RunPlan& plan, const std::stop_token& stop,
                    const RunReports& reports);

// One sequence; the outcome's traces go to reports.sequenceDone. A stop
// during its train leaves the instrument busy until the train ends; the next
// sequence on any link waits for that first (WaitForInstrument).
// confirmedInStep as for ExchangeSequence.
SequenceOutcome MeasureSequence(CUsbPort& port, const SequenceSettings& settings,
                                const RunReports& reports,
                                const std::function<void()>& confirmedInStep = {});
// Waits (stoppably) until a train a stopped sequence left running is over,
// then discards what the instrument sent meanwhile. False when stopped.
bool WaitForInstrument(CUsbPort& port, const std::stop_token& stop);

// The time axis a sequence gives its points (at most kMaxPoints).
void WriteTimeAxis(const SequencePlan& plan, double* time);
