#pragma once
// The live summary chart of a series, drawn with the program's chart: each
// curve of the data (a readout, or a fitted parameter) as squares joined by
// lines in a colour of its own, with a legend naming them, and where a curve
// has them, bars of ±1 standard error through its points (a cap at each
// end; the chart's range holds the bars). Draws only through the surface
// and leaves its text settings as it found them. The series makes the data
// from its summary (series/series_chart_data.h).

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
    // The standard error of each point, or none for a curve without bars; a
    // point whose error is not a finite number above 0 has no bar.
    std::vector<double> error = {};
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

// The chart's points as CSV: "curve,X TITLE,Y TITLE,standard_error" and a
// line for each point, numbers with 12 significant digits, the error empty
// where a point has none.
std::string SeriesChartCsv(const SeriesChartData& data);
