#pragma once
// The live summary chart of a series, drawn with the program's chart: each
// curve of the data (a readout, or a fitted τ) as squares joined by lines in
// a colour of its own, with a legend naming them. Draws only through the
// surface and leaves its text settings as it found them. The series makes
// the data from its summary (series/series_chart_data.h).

#include <optional>
#include <string>
#include <vector>

#include "framework/types.h"
#include "plot/plot.h"

class CDC;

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

// The mapping of the chart drawn into rect; nothing when there was no point
// to draw or too little room.
std::optional<PlotMapping> DrawSeriesChart(CDC* pDC, const CRect& rect,
                                           const SeriesChartData& data);
