#include "view/result_presentation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "framework/dc.h"
#include "plot/plot.h"
#include "plot/plot_number.h"
#include "record/wqddoc.h"
#include "view/chart_points.h"
#include "view/chart_time_labels.h"
#include "view/fit_overlay.h"

namespace {

constexpr COLORREF kCurveColour = 0xFF0000;  // blue
constexpr COLORREF kAverageColour = 0;       // black
constexpr int kMinPlotSize = 50;
// The first share of the summary's height that the chart leaves free.
constexpr double kSummaryShare = 0.8;

std::string Percent(double fraction) {
    return FormatFixed(fraction * 100, 0) + "%";
}

std::string Summary(const CWQDDoc& doc) {
    std::string text =
        "Signal range:" + Percent(doc.m_dSignalMin) + " to " + Percent(doc.m_dSignalMax);
    if (doc.m_nMode == ModeBackground) {
        text += ", Background signal range:" + Percent(doc.m_dBackgroundMin) + " to " +
                Percent(doc.m_dBackgroundMax);
    }
    return text;
}

CRect PlotRect(const CRect& client, int textHeight, int left) {
    CRect rect;
    rect.left = left;
    rect.top = static_cast<int>(client.top + kSummaryShare * textHeight);
    // The minimum size wins over the client area: with a left edge of 110 and a client right of
    // 120, the chart ends at 160, not 117, and runs past the window's edge.
    rect.right = std::max(client.right - kResultMargin, rect.left + kMinPlotSize);
    rect.bottom = std::max(client.bottom - kResultMargin, rect.top + kMinPlotSize);
    return rect;
}

// Adds the curves of one chart: each in place when all its points are
// finite, otherwise its finite points copied as (x, y) pairs that live as
// long as this object.
class CurveAdder {
public:
    CurveAdder(CPlot& plot, const double* x, int points) : m_plot(plot), m_x(x), m_n(points) {}

    void Add(const double* y, int style, COLORREF colour) {
        const auto finite = [&](int i) { return std::isfinite(m_x[i]) && std::isfinite(y[i]); };
        int valid = 0;
        for (int i = 0; i < m_n; ++i) {
            valid += finite(i);
        }
        // With every point finite the plot reads the document's own array, without a copy.
        if (valid == m_n) {
            m_plot.AddCurve(m_n, m_x, y, style, colour, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr,
                            nullptr);
            return;
        }
        if (valid == 0) {
            return;
        }
        // Of 10 points with 2 not finite, 8 pairs remain in 16 doubles, read with stride 2 and y
        // one element after x.
        const std::vector<double>& pairs = m_pairs.emplace_back(FinitePointPairs(m_x, y, m_n));
        m_plot.AddCurve(valid, pairs.data(), pairs.data() + 1, style, colour, PVT_DOUBLE,
                        PVT_DOUBLE, 2, 2, nullptr, nullptr);
    }

private:
    CPlot& m_plot;
    const double* m_x;
    int m_n;
    std::deque<std::vector<double>> m_pairs;  // elements stay in place as it grows
};

// Fixes the plot's range to the zoom: each zoomed axis shown exactly, the
// other at the range of the curves (which the ticks then widen as they
// widen an autoscaled range).
void ShowZoom(CPlot& plot, const ChartZoom& zoom) {
    plot.AutoscaleRange();
    const AxisRange x = zoom.x.value_or(AxisRange{plot.m_dXMin, plot.m_dXMax});
    const AxisRange y = zoom.y.value_or(AxisRange{plot.m_dYMin, plot.m_dYMax});
    plot.SetRange(x.min, x.max, y.min, y.max);
    // Fixed also when the curves span no range on an axis (one value): the
    // layout widens such a range.
    plot.m_bFixedRange = 1;
    plot.m_bXExact = zoom.x ? 1 : 0;
    plot.m_bYExact = zoom.y ? 1 : 0;
}

// Time labels on the log axis: whole decades, or, on a zoomed axis that
// holds fewer than two whole decades, ticks as fine as its range asks.
void SetTimeLabels(CPlot& plot, const std::optional<AxisRange>& zoomedX) {
    if (zoomedX && std::floor(zoomedX->max) - std::ceil(zoomedX->min) < 1) {
        plot.m_pfnXLabel = &LogTimeLabel;
        return;
    }
    plot.m_dXMinStep = 1;
    plot.m_pfnXLabel = &DecadeTimeLabel;
}

}  // namespace

int ChartPointCount(const CWQDDoc& doc) {
    // Only the upper end is held; a count of zero or less passes through, and DrawResults then
    // draws nothing.
    return std::min(doc.m_nPoints, kMaxPoints);
}

const char* ChartValueTitle(const CWQDDoc& doc) {
    return doc.m_nMode == ModeBackground ? "Ratio" : "Amplitude";
}

std::optional<PlotMapping> DrawResults(CDC* pDC, const CRect& clientRect, const CWQDDoc& doc,
                                       const ResultChartOptions& options) {
    const int points = ChartPointCount(doc);
    if (points <= 0) {
        return std::nullopt;
    }
    const std::string summary = Summary(doc);
    pDC->DrawText(summary, clientRect, DT_CENTER | DT_TOP);
    const int textHeight = pDC->GetTextExtent(summary).cy;

    double x[kMaxPoints];
    for (int i = 0; i < points; ++i) {
        x[i] = ChartX(doc, i);
    }

    CRect plotRect = PlotRect(clientRect, textHeight, options.plotLeft);
    std::optional<CRect> residualStrip;
    if (options.fit && options.residuals && plotRect.Height() >= kMinChartHeightWithStrip) {
        residualStrip = plotRect;
        plotRect.bottom -= static_cast<int>(plotRect.Height() * kResidualStripShare);
        residualStrip->top = plotRect.bottom;
    }

    CPlot plot(pDC, plotRect);
    CurveAdder curves(plot, x, points);
    const int averages = std::clamp(doc.m_nAveragesDone, 0, kMaxCurves);
    for (int k = 0; k < averages; ++k) {
        curves.Add(doc.m_dCurve[k], PLS_LINES, kCurveColour);
    }
    curves.Add(doc.m_dAverage, PLS_SQUARE, kAverageColour);
    std::vector<double> fitSamples;  // read by the plot while it draws
    if (options.fit) {
        AddFitCurve(plot, doc, *options.fit, fitSamples, kFitColour,
                    options.fitStale ? PS_DASH : PS_SOLID);
    }
    const bool logTime = IsLogTimeAxis(doc);
    if (options.zoom.Any()) {
        ShowZoom(plot, options.zoom);
    }
    const bool timeLabels = options.timeLabels && logTime;
    if (timeLabels) {
        SetTimeLabels(plot, options.zoom.x);
    }
    plot.SetAxisTitles(timeLabels ? "time"
                       : logTime  ? "log time/us"
                                  : "time [us]",
                       ChartValueTitle(doc));
    if (plot.Draw() == 0) {
        return std::nullopt;
    }
    if (residualStrip) {
        DrawResidualStrip(pDC, *residualStrip, plot, doc, *options.fit);
    }
    return plot.Mapping();
}
