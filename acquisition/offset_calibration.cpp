/*
 * Measures the offset from one sequence: the plan is changed to a single average without flashes
 * or calibration, and the mean of the values read becomes the offset.
 */
#include "acquisition/offset_calibration.h"

#include <algorithm>

RunPlan OffsetCalibrationPlan(RunPlan plan) {
    plan.settings.actinicAmplitude = 0;
    plan.settings.probeAmplitude = 0;
    plan.settings.offset = 0.0;
    plan.settings.scale = 1.0;
    plan.averages = 1;
    plan.backgroundCompensation = false;
    return plan;
}

int CalibrateOffset(CUsbPort& port, const RunPlan& plan, const std::stop_token& stop,
                    const RunReports& reports) {
    if (!WaitForInstrument(port, stop)) {
        return kSequenceStopped;
    }
    const SequenceOutcome outcome = MeasureSequence(port, plan.settings, reports);
    if (outcome.result == kSequenceOk) {
        const std::span<const double> values(outcome.readout.values);
        // A negative pulse count becomes 0 before the cast, which would make it huge, and the
        // upper bound keeps first(count) within the values.
        const auto count =
            std::min(static_cast<std::size_t>(std::max(plan.pulses, 0)), values.size());
        reports.offsetMeasured(OffsetOf(values.first(count), plan.settings.invertSamples));
    }
    return outcome.result;
}

double OffsetOf(std::span<const double> values, bool invertedSamples) {
    double sum = 0.0;
    for (double value : values) {
        sum += value;
    }
    // The two minus signs cancel for samples not inverted: 0.2 and 0.4 give 0.3. Inverted samples
    // of -0.2 and -0.4 give 0.3 too.
    const double sign = invertedSamples ? 1.0 : -1.0;
    return -sum / static_cast<double>(values.size()) * sign;
}
