#pragma once
// What the live summary chart of a series plots: each readout (or, without
// readouts, each fitted τ) of the steps measured so far, against the field
// the ladders vary, or against the time since the first step's start for a
// series of repeats, or else against the step's number.

#include <string>
#include <vector>

#include "series/series_steps.h"
#include "series/series_summary.h"
#include "view/series_chart.h"

SeriesChartData SummaryChartData(const ResolvedSeries& series, const std::vector<SummaryRow>& rows);
