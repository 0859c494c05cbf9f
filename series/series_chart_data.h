#pragma once
// What the live summary chart of a series plots: each readout (or, without
// readouts, each fitted τ) of the steps measured so far, against the field
// the ladders vary, or against the time since the first step's start for a
// series of repeats, or else against the step's number.

#include <string>
#include <vector>

#include "series/series_steps.h"
#include "series/series_summary.h"

struct SeriesChartCurve {
    std::string name;  // the legend's text: "100 µs", "τ1"
    std::vector<double> x;
    std::vector<double> y;
};

struct SeriesChartData {
    std::string xTitle;
    std::string yTitle;
    std::vector<SeriesChartCurve> curves;

    // Points of all curves together.
    std::size_t PointCount() const;
};

SeriesChartData SummaryChartData(const ResolvedSeries& series, const std::vector<SummaryRow>& rows);
