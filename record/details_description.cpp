/*
 * Turns a document's measurement details into label and value lines for display. DescribeDetails
 * adds the program, the run, the series and the fit as far as they are present; DescribeRun fills
 * in the run's share and takes the mode and data ranges from the document itself. The small
 * functions before them word a single value. Lines appear in the order they are added.
 */
#include "record/details_description.h"

#include <cstdio>

#include "record/measurement_details.h"
#include "record/mode_names.h"
#include "record/precision_target.h"
#include "record/utc_time.h"
#include "record/wqddoc.h"

namespace {

std::string Percent(double fraction) {
    char text[64];
    // Rounded to a whole percent: 0.256 gives "26%".
    std::snprintf(text, sizeof text, "%.0lf%%", fraction * 100);
    return text;
}

std::string RangeText(double minimum, double maximum) {
    return Percent(minimum) + " to " + Percent(maximum);
}

std::string OutcomeText(const RunDetails& run) {
    const std::string counts =
        std::to_string(run.averagesDone) + " of " + std::to_string(run.averagesPlanned);
    if (run.outcome == kOutcomeCompleted) {
        return "Completed";
    }
    if (run.outcome == kOutcomeStopped) {
        return "Stopped after " + counts + " averages";
    }
    if (run.outcome == kOutcomeFailed) {
        return "Failed after " + counts + " averages: " + run.failure;
    }
    if (run.outcome == kOutcomeRunning) {
        return "Still running when saved";
    }
    if (run.outcome == kOutcomePrecise) {
        return "Precise enough after " + counts + " averages";
    }
    // An outcome that matches none of the constants is shown as it stands.
    return run.outcome;
}

// "τ1 of a fit of 2 components to 2 %: 512 ± 9 µs (1.8 %), precise": the
// target of a run that was to stop when precise, the figure it reached and
// how it ended.
std::string UntilText(const UntilDetails& until) {
    // A figure key that names no target still gives a line, with the key in place of the figure's
    // name.
    std::optional<PrecisionTarget> target = TargetOfFigureKey(until.figure);
    if (!target) {
        return until.figure + " to " + TargetPercentText(until.relativeSe);
    }
    // The details are copied into the target first, because FigureName and FigureValueText are
    // given nothing else to tell them of the fit. A figure without a time gets 0.
    target->components = until.components;
    target->timeUs = until.timeUs.value_or(0);
    target->relativeSe = until.relativeSe;
    std::string text = FigureName(*target);
    // The case of 0 components has to come before the general one, or it would read "a fit of 0
    // components". Figures other than Beta and Tau get no addition.
    if (target->figure == PreciseFigure::Beta) {
        text += " of a stretched exponential";
    } else if (target->figure == PreciseFigure::Tau && until.components == 0) {
        text += " of a fit whose components the data chose";
    } else if (target->figure == PreciseFigure::Tau) {
        text += " of a fit of " + std::to_string(until.components) +
                (until.components == 1 ? " component" : " components");
    }
    text += " to " + TargetPercentText(until.relativeSe);
    std::optional<FigureValue> figure;
    // Value and standard error count as a pair: with one of them missing, the figure stays empty
    // and FigureValueText words that case.
    if (until.value && until.standardError) {
        figure = FigureValue{*until.value, *until.standardError};
    }
    text += ": " + FigureValueText(*target, figure);
    return until.end.empty() ? text : text + ", " + until.end;
}

std::string SamplingPeriodText(int rateIndex) {
    char text[32];
    // Doubles with each index: 0 gives "1.25 us", 3 gives 1.25 * 8, written "10 us" because %g
    // drops trailing zeros.
    std::snprintf(text, sizeof text, "%g us", 1.25 * (1 << rateIndex));
    return text;
}

void DescribeRun(const RunDetails& run, const CWQDDoc& doc, std::vector<DetailLine>& lines) {
    lines.emplace_back("Measured", LocalTimeOfTimestamp(run.started));
    if (!run.ended.empty()) {
        lines.emplace_back("Ended", LocalTimeOfTimestamp(run.ended));
    }
    lines.emplace_back("Outcome", OutcomeText(run));
    lines.emplace_back("Averages", std::to_string(run.averagesDone) + " of " +
                                       std::to_string(run.averagesPlanned));
    for (const RunInterruption& interruption : run.interruptions) {
        // An empty back time means the instrument had not returned, which reads "Not back."
        lines.emplace_back("Instrument lost",
                           "at average " + std::to_string(interruption.average) + ", " +
                               LocalTimeOfTimestamp(interruption.lost) + ": " +
                               interruption.reason +
                               (interruption.back.empty()
                                    ? " Not back."
                                    : " Back at " + LocalTimeOfTimestamp(interruption.back) + "."));
    }
    if (run.until) {
        lines.emplace_back("Stop when precise", UntilText(*run.until));
    }
    lines.emplace_back("Mode", ModeTitle(doc.m_nMode));
    // Compares by the order of the mode values, so a new mode gets this line or not by its place
    // among them.
    if (doc.m_nMode >= ModeScopePreamp) {
        lines.emplace_back("Sampling period", SamplingPeriodText(run.rateIndex));
    }
    // With the internal trigger the edge is left unsaid, whatever fallingEdge holds.
    lines.emplace_back("Trigger", !run.extTrigger   ? "internal"
                                  : run.fallingEdge ? "external, falling edge"
                                                    : "external, rising edge");
    lines.emplace_back("Pulse height", run.pulseHeight ? "on" : "off");
    lines.emplace_back("Signal range", RangeText(doc.m_dSignalMin, doc.m_dSignalMax));
    if (doc.m_nMode == ModeBackground) {
        lines.emplace_back("Background range",
                           RangeText(doc.m_dBackgroundMin, doc.m_dBackgroundMax));
    }
    lines.emplace_back("Instrument", run.device);
    lines.emplace_back("Serial number", run.serialNumber);
    // A negative revision stands for one that is not known.
    lines.emplace_back("Revision", run.revision < 0 ? "unknown" : std::to_string(run.revision));
}

}  // namespace

std::vector<DetailLine> DescribeDetails(const CWQDDoc& doc) {
    const MeasurementDetails& details = doc.m_details;
    std::vector<DetailLine> lines;
    if (details.IsEmpty()) {
        return lines;
    }
    if (!details.programName.empty() || !details.programVersion.empty()) {
        lines.emplace_back("Program", details.programName + " " + details.programVersion);
    }
    if (details.run) {
        DescribeRun(*details.run, doc, lines);
    }
    if (details.series) {
        lines.emplace_back("Series",
                           details.series->name + ", step " + std::to_string(details.series->step));
    }
    if (details.fit) {
        // Says that a fit is there, without its parameters.
        lines.emplace_back("Fit", "kept with the document");
    }
    return lines;
}
