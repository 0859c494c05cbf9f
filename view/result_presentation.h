#pragma once
// The drawing of a document's results in its measurement window: a summary
// of the signal range across the top and, right of the form's controls, a
// chart with one blue line per completed average and the running average as
// black squares over them. The time axis is log10 of the time in the normal
// and background modes and the time itself in the scope modes.
//
// Beyond the plain drawing rules: a point whose x or y is not a finite number
// (a time of 0 or below on the log axis, as when a scope document is shown in
// a normal mode, or a ratio to a background that was zero) is left out of
// its curve, whose other points are drawn as usual; a curve left with no
// point is not drawn. Point and curve counts beyond the record's arrays are
// held to the arrays.
//
// A window can show its chart zoomed, with time labels on the log axis,
// further right where its form is wider than the form was designed for, and
// with an exponential fit over it (ResultChartOptions); the default options
// draw the plain chart.

#include <optional>

#include "framework/types.h"
#include "plot/plot.h"
#include "view/chart_geometry.h"

class CDC;
class CWQDDoc;
struct ExpFit;

// Left edge of the chart in the plain drawing: right of the form's controls.
constexpr int kResultPlotLeft = 110;
// Room between the chart and the edges of the client area on the right and at
// the bottom.
constexpr int kResultMargin = 3;

struct ResultChartOptions {
    int plotLeft = kResultPlotLeft;
    // The ranges to show exactly instead of the autoscaled ones, the ticks
    // inside them. Without any, the chart is the plain drawing.
    ChartZoom zoom;
    // The log time axis labelled as times with the title "time": on whole
    // decades ("10 µs", "1 ms") unless a zoomed axis holds fewer than two of
    // them, which then gets finer ticks labelled with their times ("25.1 µs").
    // No effect on the linear scope axes.
    bool timeLabels = false;
    // A fit of the document's running average, drawn over the data as a red
    // line (view/fit_overlay.h); null for none. With residuals, the chart
    // leaves the bottom of its rectangle to the residual strip, when it is
    // tall enough for one. A stale fit (its form has changed since) is drawn
    // as a dashed line.
    const ExpFit* fit = nullptr;
    bool fitStale = false;
    bool residuals = false;
};

// Draws the results; returns the mapping of the chart drawn, nothing when no
// chart was drawn (no points, or too little room).
std::optional<PlotMapping> DrawResults(CDC* pDC, const CRect& clientRect, const CWQDDoc& doc,
                                       const ResultChartOptions& options = {});

// The number of points the chart draws (the record's count held to its arrays).
int ChartPointCount(const CWQDDoc& doc);
// The y title: "Ratio" in background compensation, else "Amplitude".
const char* ChartValueTitle(const CWQDDoc& doc);
