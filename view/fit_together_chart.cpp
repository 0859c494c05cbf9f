/*
 * Overlays the data and fits of several documents in one plot, with their residuals in a shared
 * strip below. Each document adds its points, its sampled fit, a legend entry and a residual
 * entry, all in one colour. The plot has to draw before the legend and the strip, because both
 * take their position from its mapping. CopyChartData makes copies that later changes to the
 * source document do not reach.
 */
#include "view/fit_together_chart.h"

#include <algorithm>
#include <vector>

#include "framework/dc.h"
#include "record/wqddoc.h"
#include "view/chart_geometry.h"
#include "view/chart_legend.h"
#include "view/chart_points.h"
#include "view/fit_overlay.h"
#include "view/result_presentation.h"

namespace {

// Each document takes two of the plot's curves: its data and its fit.
constexpr std::size_t kMostDocuments =
    std::min<std::size_t>(kChartCurveColours.size(), kPlotMaxCurves / 2);

// Wraps around the table, so with ten colours a document with colour 12 gets the third one.
COLORREF ColourOf(const FittedDocument& document) {
    return kChartCurveColours[static_cast<std::size_t>(document.colour) %
                              kChartCurveColours.size()];
}

}  // namespace

// Copies the title, mode, counts, times and running average into a new document; its other fields
// keep the values they are constructed with. The arrays are copied whole, not just the points in
// use.
std::shared_ptr<const CWQDDoc> CopyChartData(const CWQDDoc& doc) {
    auto copy = std::make_shared<CWQDDoc>();
    copy->SetTitle(doc.GetTitle());
    copy->m_nMode = doc.m_nMode;
    copy->m_nPoints = doc.m_nPoints;
    copy->m_nAveragesDone = doc.m_nAveragesDone;
    std::copy(std::begin(doc.m_dTime), std::end(doc.m_dTime), std::begin(copy->m_dTime));
    std::copy(std::begin(doc.m_dAverage), std::end(doc.m_dAverage), std::begin(copy->m_dAverage));
    return copy;
}

std::optional<PlotMapping> DrawFitTogether(CDC* pDC, const CRect& rect,
                                           std::span<const FittedDocument> documents) {
    const std::span<const FittedDocument> drawn =
        documents.first(std::min(documents.size(), kMostDocuments));
    // Also guards the call of front() below, which needs at least one document.
    if (drawn.empty()) {
        return std::nullopt;
    }
    CRect chartRect = rect;
    std::optional<CRect> strip;
    if (chartRect.Height() >= kMinChartHeightWithStrip) {
        strip = chartRect;
        // At a height of 400 the strip takes the lower 100 and the chart keeps 300; below 160 the
        // chart has the whole rectangle.
        chartRect.bottom -= static_cast<int>(chartRect.Height() * kResidualStripShare);
        strip->top = chartRect.bottom;
    }

    const KeptTextSettings kept(pDC);
    CPlot plot(pDC, chartRect);
    // Read by the plot in place while it draws.
    std::vector<std::vector<double>> points(drawn.size());
    // One vector per document, living until the function returns, since the plot reads each fit's
    // samples from here when it draws.
    std::vector<std::vector<double>> fitSamples(drawn.size());
    std::vector<LegendEntry> legend;
    std::vector<ColouredResiduals> residuals;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const CWQDDoc& doc = *drawn[k].data;
        const COLORREF colour = ColourOf(drawn[k]);
        // Keeps the loop and FinitePointPairs inside the document's fixed arrays, whatever count
        // it holds.
        const int count = std::clamp(doc.m_nPoints, 0, kMaxPoints);
        std::vector<double> x(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            x[static_cast<std::size_t>(i)] = ChartX(doc, i);
        }
        points[k] = FinitePointPairs(x.data(), doc.m_dAverage, count);
        legend.push_back({drawn[k].name, colour});
        if (!points[k].empty()) {
            plot.AddCurve(static_cast<int>(points[k].size() / 2), points[k].data(),
                          points[k].data() + 1, PLS_SQUARE, colour, PVT_DOUBLE, PVT_DOUBLE, 2, 2,
                          nullptr, nullptr);
        }
        AddFitCurve(plot, doc, drawn[k].fit, fitSamples[k], colour);
        // Holds pointers into the caller's documents, so it is valid only as long as they are.
        residuals.push_back({&doc, &drawn[k].fit, colour});
    }
    const CWQDDoc& first = *drawn.front().data;
    // The titles come from the first document alone, so they suit the others only if those share
    // its time axis and kind of value.
    plot.SetAxisTitles(IsLogTimeAxis(first) ? "log time/us" : "time [us]", ChartValueTitle(first));
    if (plot.Draw() == 0) {
        return std::nullopt;
    }
    DrawLegend(pDC, plot, legend);
    if (strip) {
        DrawResidualStrip(pDC, *strip, plot, residuals);
    }
    return plot.Mapping();
}
