/*
 * Turns each curve into interleaved pairs of log time and normalised value, lets a CPlot draw
 * them, and puts the legend on top from the mapping that drawing produced. A curve with nothing to
 * draw still gets its legend row, so rows follow the input curves up to the limit. If the plot
 * draws nothing, the legend is left out as well.
 */
#include "view/comparison_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/dc.h"
#include "framework/gdi.h"
#include "view/chart_legend.h"
#include "view/chart_points.h"
#include "view/chart_time_labels.h"

namespace {

// Lets a curve's place among the drawn ones index the colour table without wrapping, so curves
// that ask for no colour get different ones.
static_assert(kMaxComparisonCurves <= static_cast<int>(kChartCurveColours.size()));

const char* ValueTitle(Normalization normalization) {
    switch (normalization) {
        case Normalization::First:
            return "Amplitude / first point";
        case Normalization::Max:
            return "Amplitude / maximum";
        case Normalization::None:
            break;
    }
    return "Amplitude";
}

// The drawable points of a curve as (x, y) pairs: log10 of the positive
// times, the values normalised over those times.
std::vector<double> ChartPairs(const ComparisonCurve& curve, Normalization normalization) {
    const std::size_t count = std::min(curve.timeUs.size(), curve.values.size());
    std::vector<double> x;
    std::vector<double> y;
    for (std::size_t i = 0; i < count; ++i) {
        const double logTime = std::log10(curve.timeUs[i]);
        // log10 gives minus infinity for 0 and NaN for negative times, so such points leave before
        // normalising: times 0, 1, 10 with values 5, 4, 2 pass only 4, 2 to NormalizeCurve.
        if (std::isfinite(logTime)) {
            x.push_back(logTime);
            y.push_back(curve.values[i]);
        }
    }
    const std::vector<double> normalized = NormalizeCurve(y, normalization);
    // Values are tested for being finite only after normalising; a rejected value takes its time
    // with it, so the pairs stay aligned.
    return FinitePointPairs(x.data(), normalized.data(), static_cast<int>(x.size()));
}

}  // namespace

std::optional<PlotMapping> DrawComparison(CDC* pDC, const CRect& rect,
                                          std::span<const ComparisonCurve> curves,
                                          Normalization normalization, bool timeLabels) {
    const std::size_t count = std::min<std::size_t>(curves.size(), kMaxComparisonCurves);
    std::vector<std::vector<double>> pairs;  // read by the plot in place while it draws
    pairs.reserve(count);
    std::vector<LegendEntry> legend;
    // Built before the plot and therefore destroyed after it, so the settings come back on either
    // return path.
    const KeptTextSettings kept(pDC);
    CPlot plot(pDC, rect);
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<double>& points =
            pairs.emplace_back(ChartPairs(curves[k], normalization));
        const int index = curves[k].colour.value_or(static_cast<int>(k));
        const COLORREF colour =
            kChartCurveColours[static_cast<std::size_t>(index) % std::size(kChartCurveColours)];
        legend.push_back({curves[k].name, colour});
        if (points.empty()) {
            legend.back().text += " (no data)";
            continue;
        }
        plot.AddCurve(static_cast<int>(points.size() / 2), points.data(), points.data() + 1,
                      PLS_LINES, colour, PVT_DOUBLE, PVT_DOUBLE, 2, 2, nullptr, nullptr);
        // AddCurve has no argument for the width, so it is set on the curve just added, the last
        // in the plot's array.
        plot.m_curves[plot.m_nCurves - 1].nPenWidth = kChartCurvePenWidth;
    }
    if (timeLabels) {
        plot.m_dXMinStep = 1;  // whole decades
        plot.m_pfnXLabel = &DecadeTimeLabel;
    }
    plot.SetAxisTitles(timeLabels ? "time" : "log time/us", ValueTitle(normalization));
    if (plot.Draw() == 0) {
        return std::nullopt;
    }
    DrawLegend(pDC, plot, legend);
    return plot.Mapping();
}
