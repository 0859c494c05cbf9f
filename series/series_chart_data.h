#pragma once
// What the live summary chart of a series plots: each readout (or, without
// readouts, each fitted τ) of the steps measured so far, or one parameter of
// the steps' fits with its standard error, against the field the ladders
// vary, or against the time since the first step's start for a series of
// repeats, or else against the step's number.

#include <string>
#include <vector>

#include "series/series_steps.h"
#include "series/series_summary.h"
#include "view/series_chart.h"

SeriesChartData SummaryChartData(const ResolvedSeries& series, const std::vector<SummaryRow>& rows);

// The parameters of the series' fit a chart can show: "tau1" ... "tau3",
// "A1" ... "A3", "beta" (a stretched fit's), "c"; none without a fit.
std::vector<std::string> ChartedFitParameters(const ResolvedSeries& series,
                                              const std::vector<SummaryRow>& rows);
// The name as the chart writes it: "τ1 [µs]", "A1", "β", "c".
std::string FitParameterLabel(const std::string& parameter);
// The parameter of each step's fit (its own, or its part of the fit of the
// steps together, as the plan fits them) with its standard error; steps
// without a fit have no point.
SeriesChartData FitParameterChartData(const ResolvedSeries& series,
                                      const std::vector<SummaryRow>& rows,
                                      const std::string& parameter);
