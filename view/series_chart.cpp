/*
 * Turns the data of a series into a chart or into CSV text. For the chart, the curves and the ends
 * of their error bars go to the plot first, so that its range covers both; once the plot has
 * drawn, the bars and the legend are painted over it through its pixel mapping. HasBar decides for
 * both steps which points have a bar, which keeps the range and the strokes in agreement. The
 * chart stops at the number of colours, while the CSV holds the points of all curves.
 */
#include "view/series_chart.h"

#include <algorithm>
#include <cmath>

#include "framework/dc.h"
#include "framework/gdi.h"
#include "record/csv_text.h"
#include "record/number_text.h"
#include "view/chart_legend.h"

namespace {

constexpr int kCsvDigits = 12;
// Half the width of a bar's caps, in units of the chart's markers.
constexpr int kCapHalfWidth = 3;

// The index test comes first because error may be shorter than x, or empty for a curve without
// bars.
bool HasBar(const SeriesChartCurve& curve, std::size_t i) {
    return i < curve.error.size() && std::isfinite(curve.error[i]) && curve.error[i] > 0 &&
           std::isfinite(curve.y[i]);
}

// The ends of a curve's bars as (x, y) pairs, for the chart's range.
std::vector<double> BarEnds(const SeriesChartCurve& curve) {
    // A point at x 2, y 5 with error 1 adds 2, 4, 2, 6: two pairs, so the number of points is half
    // the size.
    std::vector<double> ends;
    for (std::size_t i = 0; i < curve.x.size(); ++i) {
        if (HasBar(curve, i)) {
            ends.insert(ends.end(), {curve.x[i], curve.y[i] - curve.error[i], curve.x[i],
                                     curve.y[i] + curve.error[i]});
        }
    }
    return ends;
}

void DrawBars(CDC* pDC, const CPlot& plot, const SeriesChartCurve& curve, COLORREF colour) {
    CPen pen(PS_SOLID, 1, colour);
    CPen* previous = pDC->SelectObject(&pen);
    // At least 1 per unit, so a cap reaches 3 pixels or more to each side even when the marker
    // unit is 0.
    const int cap = kCapHalfWidth * std::max(plot.m_nMarkUnit, 1);
    for (std::size_t i = 0; i < curve.x.size(); ++i) {
        if (!HasBar(curve, i)) {
            continue;
        }
        const int x = plot.DataToPixelX(curve.x[i]);
        const int low = plot.DataToPixelY(curve.y[i] - curve.error[i]);
        const int high = plot.DataToPixelY(curve.y[i] + curve.error[i]);
        pDC->MoveTo(x, low);
        pDC->LineTo(x, high);
        for (const int end : {low, high}) {
            pDC->MoveTo(x - cap, end);
            // LineTo leaves out its end pixel, hence the + 1: with x 100 and cap 3 the cap covers
            // 97 to 103, even about the bar.
            pDC->LineTo(x + cap + 1, end);
        }
    }
    // The pen must be out of the surface before it is destroyed at the end of this function.
    pDC->SelectObject(previous);
}

}  // namespace

std::size_t SeriesChartData::PointCount() const {
    // Counts by x alone, including points that are not finite and curves beyond the chart's
    // colours.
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
    // The bars' ends, which the plot reads while it draws: a curve that draws
    // nothing, so that the range holds the bars.
    std::vector<std::vector<double>> barEnds(count);
    for (std::size_t k = 0; k < count; ++k) {
        const SeriesChartCurve& curve = data.curves[k];
        legend.push_back({curve.name, kChartCurveColours[k]});
        if (curve.x.empty()) {
            // A curve without points keeps its legend entry and its colour, so the colours of the
            // others don't shift.
            legend.back().text += " (no data)";
            continue;
        }
        plot.AddCurve(static_cast<int>(curve.x.size()), curve.x.data(), curve.y.data(),
                      PLS_LINES | PLS_SQUARE, kChartCurveColours[k], PVT_DOUBLE, PVT_DOUBLE, 1, 1,
                      nullptr, nullptr);
        // Reaches the curve just added as the last one, so this must come before the bar ends are
        // added as a further curve.
        plot.m_curves[plot.m_nCurves - 1].nPenWidth = kChartCurvePenWidth;
        barEnds[k] = BarEnds(curve);
        if (!barEnds[k].empty()) {
            plot.AddCurve(static_cast<int>(barEnds[k].size() / 2), barEnds[k].data(),
                          barEnds[k].data() + 1, 0, kChartCurveColours[k], PVT_DOUBLE, PVT_DOUBLE,
                          2, 2, nullptr, nullptr);
        }
    }
    plot.SetAxisTitles(data.xTitle, data.yTitle);
    if (plot.Draw() == 0) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (!barEnds[k].empty()) {
            DrawBars(pDC, plot, data.curves[k], kChartCurveColours[k]);
        }
    }
    DrawLegend(pDC, plot, legend);
    return plot.Mapping();
}

std::string SeriesChartCsv(const SeriesChartData& data) {
    std::string text = CsvLine({"curve", data.xTitle, data.yTitle, "standard_error"});
    for (const SeriesChartCurve& curve : data.curves) {
        for (std::size_t i = 0; i < curve.x.size(); ++i) {
            // An error of 0 or below is written here although it draws no bar; only a missing or
            // non-finite one leaves the field empty.
            text += CsvLine({curve.name, FormatSignificant(curve.x[i], kCsvDigits),
                             FormatSignificant(curve.y[i], kCsvDigits),
                             i < curve.error.size() && std::isfinite(curve.error[i])
                                 ? FormatSignificant(curve.error[i], kCsvDigits)
                                 : std::string()});
        }
    }
    return text;
}
