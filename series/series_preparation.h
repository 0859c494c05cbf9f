#pragma once
// Everything checked before a series measures anything: the plan read from
// its file, the base settings (the plan's base file, or the base a series in
// the folder started from when it is resumed, or the settings given), the
// plan resolved into its steps, and the output folder surveyed. Nothing is
// written here.

#include <optional>
#include <string>

#include "series/series_folder.h"
#include "series/series_plan.h"
#include "series/series_steps.h"

struct PreparedSeries {
    SeriesPlan planAsRun;
    ResolvedSeries series;
    FolderSurvey survey;
    std::string error;  // empty when the series may start

    bool Ok() const { return error.empty(); }
};

// Reads a plan file; the message names the file.
struct PlanFileReading {
    SeriesPlan plan;
    std::string error;
};
PlanFileReading ReadSeriesPlanFile(const std::string& path);

// Checks plan for folder. Its base file, when it names one, is read (a
// relative path from planFolder) as File › Open or Load settings reads it,
// with their messages; otherwise the base is that of the series the folder
// holds when resuming, else givenBase. Options the plan leaves unset are
// given.
PreparedSeries PrepareSeries(const SeriesPlan& plan, const std::string& planFolder,
                             const StepSettings& givenBase, const RunOptions& given,
                             const std::string& folder, bool resume);

// The series that folder holds, to be resumed: its plan.json read and its
// steps surveyed.
PreparedSeries PrepareRecordedSeries(const std::string& folder);
