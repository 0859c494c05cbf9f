#pragma once
// The live summary chart of a series drawn with the program's chart: each
// curve of the data (a readout, or a fitted τ) as squares joined by lines in
// a colour of its own, with a legend naming them. Draws only through the
// surface and leaves its text settings as it found them.

#include <optional>

#include "framework/types.h"
#include "plot/plot.h"
#include "series/series_chart_data.h"

class CDC;

// The mapping of the chart drawn into rect; nothing when there was no point
// to draw or too little room.
std::optional<PlotMapping> DrawSeriesChart(CDC* pDC, const CRect& rect,
                                           const SeriesChartData& data);
