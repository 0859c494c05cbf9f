/*
 * Works on either side of the plot's drawing. AddFitCurve samples the fit and hands the samples to
 * the plot beforehand; DrawResidualStrip needs the mapping that drawing leaves behind, so that its
 * dots line up with the chart above. The strip takes two passes: the first collects the residuals
 * of all fits and finds the largest, the second draws them on that common scale.
 */
#include "view/fit_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/fit_document.h"
#include "framework/dc.h"
#include "framework/gdi.h"
#include "plot/plot.h"
#include "record/number_text.h"
#include "record/wqddoc.h"
#include "view/chart_geometry.h"
#include "view/chart_overlay.h"

namespace {

constexpr int kFitPenWidth = 2;
constexpr COLORREF kStripFrameColour = 0x000000;
constexpr COLORREF kZeroLineColour = 0x808080;
// Room between the chart's axis title and the strip.
constexpr int kStripGap = 4;
constexpr int kResidualDigits = 3;
constexpr int kDotHalfSize = 2;  // a dot is 5 units square at the plot's plain scale

// The chart's device x of data x, as the plot maps it.
int DeviceX(const PlotMapping& mapping, double x) {
    // The cast cuts off the fraction instead of rounding. With x0 = 50, xMin = 1 and xScale = 100,
    // x = 2.5 lands on 200.
    return mapping.x0 + static_cast<int>((x - mapping.xMin) * mapping.xScale);
}

}  // namespace

void AddFitCurve(CPlot& plot, const CWQDDoc& doc, const ExpFit& fit, std::vector<double>& samples,
                 COLORREF colour, int penStyle) {
    const double first = ChartXOfTime(doc, fit.fromTime);
    const double last = ChartXOfTime(doc, fit.toTime);
    if (!std::isfinite(first) || !std::isfinite(last)) {
        return;
    }
    // The plot gets pointers into this vector, so the caller must keep it alive and unchanged
    // until the plot has drawn, with a separate vector for each fit.
    samples.clear();
    samples.reserve(2 * kFitCurveSamples);
    for (int i = 0; i < kFitCurveSamples; ++i) {
        // Steps are even along the axis, not in time, so a log axis is covered evenly too.
        // Dividing by 199 puts the first sample on first and the last on last.
        const double x = first + (last - first) * i / (kFitCurveSamples - 1);
        const double y = fit.Evaluate(TimeOfChartX(doc, x));
        if (std::isfinite(y)) {
            samples.push_back(x);
            samples.push_back(y);
        }
    }
    if (samples.empty()) {
        return;
    }
    plot.AddCurve(static_cast<int>(samples.size() / 2), samples.data(), samples.data() + 1,
                  PLS_LINES, colour, PVT_DOUBLE, PVT_DOUBLE, 2, 2, nullptr, nullptr);
    PlotCurve& curve = plot.m_curves[plot.m_nCurves - 1];
    curve.nPenWidth = kFitPenWidth;
    curve.nPenStyle = penStyle;
}

void DrawResidualStrip(CDC* pDC, const CRect& strip, const CPlot& plot, const CWQDDoc& doc,
                       const ExpFit& fit) {
    // A local entry is enough here, as the other overload is done with the span when it returns.
    const ColouredResiduals residuals{&doc, &fit, kFitColour};
    DrawResidualStrip(pDC, strip, plot, std::span(&residuals, 1));
}

void DrawResidualStrip(CDC* pDC, const CRect& strip, const CPlot& plot,
                       std::span<const ColouredResiduals> residuals) {
    const PlotMapping mapping = plot.Mapping();
    // The chart's frame left and right, its data area's scale.
    const CRect area{mapping.frame.left, strip.top + kStripGap, mapping.frame.right, strip.bottom};
    // Below 8 units the margins above and below the dots would leave halfHeight negative.
    if (area.Height() < 2 * kStripGap) {
        return;
    }

    // The residuals of the fitted points within the chart's x range.
    struct Dot {
        int x;
        double residual;
    };
    std::vector<std::vector<Dot>> dots;
    double largest = 0.0;
    for (const ColouredResiduals& fitted : residuals) {
        const CWQDDoc& doc = *fitted.doc;
        const ExpFit& fit = *fitted.fit;
        // Selects the points again from the window stored in the fit, so the residuals belong to
        // the times that were fitted.
        const FitPoints points = SelectFitPoints(doc, FitWindow{fit.fromTime, fit.toTime});
        // Each fit gets a list, even if it stays empty, because the drawing loop pairs dots[k]
        // with residuals[k].
        std::vector<Dot>& own = dots.emplace_back();
        for (std::size_t i = 0; i < points.t.size(); ++i) {
            const double x = ChartXOfTime(doc, points.t[i]);
            const double r = points.y[i] - fit.Evaluate(points.t[i]);
            if (std::isfinite(x) && std::isfinite(r) && x >= mapping.xMin && x <= mapping.xMax) {
                own.push_back({DeviceX(mapping, x), r});
                largest = std::max(largest, std::abs(r));
            }
        }
    }
    const int middle = (area.top + area.bottom) / 2;
    const double halfHeight = (area.Height() - 2 * kStripGap) / 2.0;
    // A height of 60 gives a half height of 26; with a largest residual of 0.02 the scale is 1300,
    // and a residual of 0.01 lies 13 units from the middle. If all residuals are 0, or there are
    // none, the scale is 0, which avoids a division by zero.
    const double scale = largest > 0 ? halfHeight / largest : 0.0;

    DrawOutline(pDC, area, PS_SOLID, 1, kStripFrameColour);
    {
        CPen zeroPen(PS_DOT, 1, kZeroLineColour);
        CPen* previous = pDC->SelectObject(&zeroPen);
        pDC->MoveTo(area.left, middle);
        pDC->LineTo(area.right, middle);
        pDC->SelectObject(previous);
    }
    // A mark unit of 1 gives half = 2; the + 1 below is there because Rectangle leaves out the
    // right and bottom edges, making the dot 5 wide.
    const int half = kDotHalfSize * std::max(plot.m_nMarkUnit, 1);
    for (std::size_t k = 0; k < residuals.size(); ++k) {
        CPen pen(PS_SOLID, 1, residuals[k].colour);
        CBrush brush(residuals[k].colour);
        CPen* previousPen = pDC->SelectObject(&pen);
        CBrush* previousBrush = pDC->SelectObject(&brush);
        for (const Dot& dot : dots[k]) {
            // Device y grows downwards, so subtracting puts data above the fit above the zero
            // line.
            const int y = middle - static_cast<int>(std::lround(dot.residual * scale));
            pDC->Rectangle(dot.x - half, y - half, dot.x + half + 1, y + half + 1);
        }
        pDC->SelectObject(previousBrush);
        pDC->SelectObject(previousPen);
    }
    CFont font;
    CFont* previousFont = pDC->SelectObject(plot.CreateLabelFont(font));
    const std::string label = "residuals \u00B1" + FormatSignificant(largest, kResidualDigits);
    pDC->TextOut(area.left + kStripGap, area.top + 1, label);
    pDC->SelectObject(previousFont);
}
