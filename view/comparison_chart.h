#pragma once
// The overlay of several curves on one chart, for comparing documents: each
// curve in a colour of its own over log time (log10 of the time in µs, as the
// measurement window's chart draws normal and background data), a legend
// naming them at the top right of the data area, and the values optionally
// normalised (analysis/normalize.h) so that curves of different size can be
// compared.
//
// Only points with a positive finite time and, after normalisation, a finite
// value are drawn; each curve is normalised over its drawn times. A curve
// left with no point is not drawn, and its legend entry says "(no data)".
// Draws only through the surface (CDC) and leaves its pen, brush, font,
// colours and background mode as it found them.

#include <optional>
#include <span>
#include <string>

#include "analysis/normalize.h"
#include "framework/types.h"
#include "plot/plot.h"

class CDC;

// The curves one chart can tell apart by colour; those beyond are not drawn.
constexpr int kMaxComparisonCurves = 10;

struct ComparisonCurve {
    std::string name;                // the legend's text
    std::span<const double> timeUs;  // the times, µs
    std::span<const double>
        values;  // the value at each time; the longer span is cut to the shorter
    // Which of the chart's colours; nothing: the curve's place among the curves.
    std::optional<int> colour = std::nullopt;
};

// Draws the curves into rect (axes, tick labels and titles included) and
// returns the mapping of the chart drawn; nothing when no chart was drawn (no
// curve with a point, or too little room). With timeLabels, the time axis is
// on whole decades labelled as times, as a measurement window's.
std::optional<PlotMapping> DrawComparison(CDC* pDC, const CRect& rect,
                                          std::span<const ComparisonCurve> curves,
                                          Normalization normalization, bool timeLabels = false);
