#pragma once
// The record of a series in its output folder, plan.json: the plan as it
// runs (its options made explicit, its base replaced by the base settings
// it resolved to) and every step resolved. Read back, the plan is resolved
// again and must give the same steps: the folder then holds this very series,
// which a resume continues.

#include <string>

#include <nlohmann/json.hpp>

#include "series/series_plan.h"
#include "series/series_steps.h"

inline constexpr const char* kSeriesRecordName = "plan.json";

// The plan as it runs: the given plan with the resolved options and without
// its base (the record keeps the base's settings instead).
SeriesPlan PlanAsRun(const SeriesPlan& plan, const ResolvedSeries& series);

// The record's JSON of a plan as it runs and its resolution.
nlohmann::ordered_json SeriesRecordJson(const SeriesPlan& planAsRun, const ResolvedSeries& series);
// The text of plan.json.
std::string SeriesRecordText(const SeriesPlan& planAsRun, const ResolvedSeries& series);

struct SeriesRecord {
    SeriesPlan plan;  // as it runs
    ResolvedSeries series;
    std::string error;  // empty when the record was read and holds together
};

// Reads a record from the text of plan.json. Refused, with the reason: text
// that is no record, a plan or base settings it cannot read, and steps that
// the plan does not resolve to.
SeriesRecord ReadSeriesRecord(const std::string& text);
