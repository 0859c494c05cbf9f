/*
 * Estimates when each step of a series starts and ends and puts such times into words.
 * EstimateStepTimes walks the steps from the link's opening on, adding waits or repeat intervals
 * and the length of each run from RunSeconds; EstimateSeriesSeconds adds the closing time, and
 * PlanStatement puts the total beside the counts. The rules for waits follow those of
 * MeasureSeriesSteps, so a change to the schedule there needs one here too.
 */
#include "series/series_estimate.h"

#include <algorithm>
#include <cmath>

#include "device/sequence_exchange.h"
#include "device/usbport.h"
#include "record/wqddoc.h"
#include "series/step_run_plan.h"

namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kMsPerSecond = 1000.0;

// A run of the step: its averages' sequences, the repetition period between
// their starts.
double RunSeconds(const SeriesStep& step, const RunOptions& options, const LinkTimes& link) {
    // In background mode an average takes two sequences, which doubles both its train time and its
    // link time.
    const int sequencesPerAverage = options.mode == ModeBackground ? 2 : 1;
    const double average =
        sequencesPerAverage * (StepTrainSeconds(step.settings, options) + link.sequenceS);
    // The period runs from start to start and cannot be shorter than the average itself. The last
    // average is not followed by the rest of its period: 4 averages of 2 s every 10 s take 3 * 10
    // + 2 = 32 s, and with averages of 12 s they take 48 s.
    const double period = std::max<double>(step.settings.m_nRepetition, average);
    return (step.settings.m_nAverages - 1) * period + average;
}

}  // namespace

const LinkTimes kBridgeLinkTimes{kLinkSettleMs / kMsPerSecond, 1.0, kReadoutQuietMs / kMsPerSecond};
// Five steps of one average of a 1.235 s train took 1.241 s each.
const LinkTimes kSimulatedLinkTimes{kLinkSettleMs / kMsPerSecond, 0.006,
                                    kReadoutQuietMs / kMsPerSecond};

// Every kind other than the simulated one gets the bridge's times, the longer ones per sequence.
LinkTimes LinkTimesOf(const DeviceChoice& device) {
    return device.kind == DeviceChoice::Kind::Sim ? kSimulatedLinkTimes : kBridgeLinkTimes;
}

std::vector<StepTimes> EstimateStepTimes(const ResolvedSeries& series, std::size_t first,
                                         const LinkTimes& link) {
    std::vector<StepTimes> times;
    double previousStart = 0.0;
    double previousEnd = link.openingS;
    for (std::size_t i = first; i < series.steps.size(); ++i) {
        const SeriesStep& step = series.steps[i];
        double start = previousEnd + step.waitS;
        // A later run of a repeat keeps the interval instead of its wait. With every 300 s, a run
        // of 100 s is followed 300 s after its start, one of 400 s at once when it ends. The first
        // step estimated has no run before it to count from, so it takes its wait even in the
        // middle of a repeat.
        if (step.repeat && step.repeat->index > 0 && i > first) {
            start = std::max(previousStart + step.repeat->everyS, previousEnd);
        }
        previousStart = start;
        previousEnd = start + RunSeconds(step, series.options, link);
        times.push_back({start, previousEnd});
    }
    return times;
}

double EstimateSeriesSeconds(const ResolvedSeries& series, std::size_t first,
                             const LinkTimes& link) {
    const std::vector<StepTimes> times = EstimateStepTimes(series, first, link);
    // When first is at or past the end there are no steps, and only the opening and closing times
    // remain.
    return (times.empty() ? link.openingS : times.back().endS) + link.closingS;
}

std::string CountText(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string SpanText(double seconds) {
    if (seconds < 1.5 * kSecondsPerMinute) {
        return std::to_string(std::lround(seconds)) + " s";
    }
    if (seconds < 1.5 * kSecondsPerHour) {
        return std::to_string(std::lround(seconds / kSecondsPerMinute)) + " min";
    }
    // Rounded to whole minutes before the split, so that the minutes never show as 60: 7199 s
    // gives 120 minutes, "2 h 0 min".
    const long minutes = std::lround(seconds / kSecondsPerMinute);
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::string DurationText(double seconds) {
    return "about " + SpanText(seconds);
}

std::string StepWaitText(const SeriesStep& step) {
    std::string text;
    if (step.waitS > 0) {
        text = "after " + SpanText(step.waitS) + " dark";
    }
    // The repeat's first run has no interval before it, so it shows only its wait.
    if (step.repeat && step.repeat->index > 0) {
        text += (text.empty() ? "" : ", ") + std::string("every ") + SpanText(step.repeat->everyS);
    }
    return text;
}

std::string PlanStatement(const ResolvedSeries& series, std::size_t first, const LinkTimes& link) {
    long averages = 0;
    for (std::size_t i = first; i < series.steps.size(); ++i) {
        averages += series.steps[i].settings.m_nAverages;
    }
    // The smaller of the two is subtracted because the sizes are unsigned: a first past the end
    // gives 0 steps, not a huge number.
    const long steps =
        static_cast<long>(series.steps.size() - std::min(first, series.steps.size()));
    return CountText(steps, "step", "steps") + ", " + CountText(averages, "average", "averages") +
           ", " + DurationText(EstimateSeriesSeconds(series, first, link));
}
