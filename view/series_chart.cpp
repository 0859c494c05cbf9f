#include "view/series_chart.h"

#include <algorithm>

#include "framework/dc.h"
#include "view/chart_legend.h"

std::size_t SeriesChartData::PointCount() const {
    std::size_t count = 0;
    for (const SeriesChartCurve& curve : curves) {
        count += curve.x.size();
    }
    return count;
}

std::optional<PlotMapping> DrawSeriesChart(CDC* pDC, const CRect& rect,
                                           const SeriesChartData& data) {
    if (data.PointCount() == 0) {
        return std::nullopt;
    }
    const KeptTextSettings kept(pDC);
    CPlot plot(pDC, rect);
    std::vector<LegendEntry> legend;
    const std::size_t count = std::min(data.curves.size(), kChartCurveColours.size());
    for (std::size_t k = 0; k < count; ++k) {
        const SeriesChartCurve& curve = data.curves[k];
        legend.push_back({curve.name, kChartCurveColours[k]});
        if (curve.x.empty()) {
            legend.back().text += " (no data)";
            continue;
        }
        plot.AddCurve(static_cast<int>(curve.x.size()), curve.x.data(), curve.y.data(),
                      PLS_LINES | PLS_SQUARE, kChartCurveColours[k], PVT_DOUBLE, PVT_DOUBLE, 1, 1,
                      nullptr, nullptr);
        plot.m_curves[plot.m_nCurves - 1].nPenWidth = kChartCurvePenWidth;
    }
    plot.SetAxisTitles(data.xTitle, data.yTitle);
    if (plot.Draw() == 0) {
        return std::nullopt;
    }
    DrawLegend(pDC, plot, legend);
    return plot.Mapping();
}
