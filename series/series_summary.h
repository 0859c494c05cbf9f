#pragma once
// summary.csv: one line per measured step with what the user would open
// every document for. Its columns: step, label, file, start (ISO 8601 UTC),
// status (complete or partial), averages done and planned, the values of the
// fields the ladders vary, the signal and background range, the running
// average at each readout time (interpolated linearly in log time between
// the points around it), and with a fit each parameter with its standard
// error, the residual RMS, R² and why a fit failed; last a note (a repeat's
// run that started late). Numbers in the "C" locale with 12 significant
// digits; a value that is missing is an empty field.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/exp_fit.h"
#include "series/series_steps.h"

class CWQDDoc;

// What the summary reads from one step's document.
struct StepReadings {
    int averagesDone = 0;
    double signalMin = 0.0;
    double signalMax = 0.0;
    double backgroundMin = 0.0;
    double backgroundMax = 0.0;
    std::vector<std::optional<double>> readouts;  // one per readout time
    std::optional<ExpFitOutcome> fit;             // with the plan's fit
};

// The running average at timeUs, interpolated linearly in log time (in
// linear time where a time is not above 0) between the points around it;
// nothing outside the points' times or without data.
std::optional<double> RunningAverageAt(const CWQDDoc& doc, double timeUs);

// The readings of one step; its fit only when the steps are fitted alone.
StepReadings ReadStepResults(const CWQDDoc& doc, const ResolvedSeries& series);

struct SummaryRow {
    std::size_t index = 0;  // of the step in the series
    std::string startUtc;   // may be empty: not known (IsoUtcText)
    std::string note;
    StepReadings readings;
};

// With the plan's fit of the steps together: fits the documents of the rows
// at once (docs[i] that of rows[i], named by its file; a row without one is
// left out), every τ shared, and gives each row its own curve of that fit, or
// the reason there is none.
void FitRowsTogether(const ResolvedSeries& series,
                     const std::vector<std::shared_ptr<const CWQDDoc>>& docs,
                     std::vector<SummaryRow>& rows);

std::string SummaryHeader(const ResolvedSeries& series);
std::string SummaryLine(const ResolvedSeries& series, const SummaryRow& row);
// The header and a line for each row, each ended by a line feed.
std::string SummaryText(const ResolvedSeries& series, const std::vector<SummaryRow>& rows);

// What only the summary knows of a step measured before: when it started and
// its note, by step number, from the summary's text.
struct SummaryFacts {
    std::string startUtc;
    std::string note;
};
std::map<int, SummaryFacts> ReadSummaryFacts(const std::string& text);
// The fields of one line of CSV (quoted fields unquoted).
std::vector<std::string> SplitCsvLine(const std::string& line);

// "2026-05-01T10:41:07Z"
std::string IsoUtcText(std::chrono::system_clock::time_point time);
// The time of such a text; nothing for any other text.
std::optional<std::chrono::system_clock::time_point> ParseIsoUtc(const std::string& text);
// A repeat's run that started later than its interval asked: "started 12 s
// late: the run before took longer than every_s".
std::string LateStartNote(double lateS);
