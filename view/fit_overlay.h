#pragma once
// A window's exponential fit on its chart: the fitted curve as a red line
// over the data, and the residuals of the fitted points (data minus fit) as
// red dots in a strip of their own below the chart, on the chart's time axis
// with a dotted line at zero and the strip's half height written in its
// corner ("residuals ±0.0123"). Both draw only through the surface and leave
// its pen, brush and font as they found them. A chart of several documents'
// fits draws each in a colour of its own, their residuals in one strip.

#include <span>
#include <vector>

#include "framework/gdi.h"
#include "framework/types.h"

class CDC;
class CPlot;
class CWQDDoc;
struct ExpFit;

// The share of a chart's height that the residual strip takes, and the
// smallest chart that leaves room for one.
constexpr double kResidualStripShare = 0.25;
constexpr int kMinChartHeightWithStrip = 160;

// The colour of a window's fit and of its residuals: red.
constexpr COLORREF kFitColour = 0x0000FF;

// Adds the fitted curve to plot before it draws, in colour and with the pen
// style (PS_*): kFitCurveSamples points evenly spaced along the chart's time
// axis over the fitted times, kept in samples while the plot reads them.
// Adds nothing when those times have no place on the axis.
constexpr int kFitCurveSamples = 200;
void AddFitCurve(CPlot& plot, const CWQDDoc& doc, const ExpFit& fit, std::vector<double>& samples,
                 COLORREF colour = kFitColour, int penStyle = PS_SOLID);

// Draws the residual strip in strip, under plot (which has drawn), with the
// x extent of its data area.
void DrawResidualStrip(CDC* pDC, const CRect& strip, const CPlot& plot, const CWQDDoc& doc,
                       const ExpFit& fit);

// The residuals of one document's fit, in a colour, for a strip of several:
// the strip's scale is that of the largest residual of them all.
struct ColouredResiduals {
    const CWQDDoc* doc;
    const ExpFit* fit;
    COLORREF colour;
};
void DrawResidualStrip(CDC* pDC, const CRect& strip, const CPlot& plot,
                       std::span<const ColouredResiduals> residuals);
