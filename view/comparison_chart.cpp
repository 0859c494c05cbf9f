#include "view/comparison_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/dc.h"
#include "framework/gdi.h"
#include "view/chart_points.h"
#include "view/chart_time_labels.h"

namespace {

// Ten colours that stay apart from each other on white (0x00BBGGRR).
constexpr COLORREF kCurveColours[kMaxComparisonCurves] = {
    0xB4771F, 0x0E7FFF, 0x2CA02C, 0x2827D6, 0xBD6794,
    0x4B568C, 0xC277E3, 0x7F7F7F, 0x22BDBC, 0xCFBE17,
};
constexpr int kCurvePenWidth = 2;
constexpr COLORREF kLegendFrame = 0x000000;
constexpr COLORREF kLegendBack = 0xFFFFFF;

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
        if (std::isfinite(logTime)) {
            x.push_back(logTime);
            y.push_back(curve.values[i]);
        }
    }
    const std::vector<double> normalized = NormalizeCurve(y, normalization);
    return FinitePointPairs(x.data(), normalized.data(), static_cast<int>(x.size()));
}

struct LegendEntry {
    std::string text;
    COLORREF colour;
};

// A framed box at the top right of the data area: a short line in each
// curve's colour and its text, one entry a line.
void DrawLegend(CDC* pDC, const CPlot& plot, const std::vector<LegendEntry>& entries) {
    CFont font;
    CFont* previousFont = pDC->SelectObject(plot.CreateLabelFont(font));
    const int line = pDC->GetTextExtent("Ag").cy;
    const int pad = std::max(line / 3, 2);
    const int swatch = 2 * line;
    int textWidth = 0;
    for (const LegendEntry& entry : entries) {
        textWidth = std::max(textWidth, pDC->GetTextExtent(entry.text).cx);
    }
    const CRect area = plot.Mapping().DataArea();
    const int width = 3 * pad + swatch + textWidth;
    const int height = 2 * pad + line * static_cast<int>(entries.size());
    CRect box;
    box.right = area.right - pad;
    box.left = std::max(area.left + pad, box.right - width);
    box.top = area.top + pad;
    box.bottom = box.top + height;

    CPen framePen(PS_SOLID, 1, kLegendFrame);
    CBrush backBrush(kLegendBack);
    CPen* previousPen = pDC->SelectObject(&framePen);
    CBrush* previousBrush = pDC->SelectObject(&backBrush);
    pDC->Rectangle(box);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kLegendFrame);
    int top = box.top + pad;
    for (const LegendEntry& entry : entries) {
        CPen pen(PS_SOLID, kCurvePenWidth, entry.colour);
        pDC->SelectObject(&pen);
        pDC->MoveTo(box.left + pad, top + line / 2);
        pDC->LineTo(box.left + pad + swatch, top + line / 2);
        pDC->SelectObject(&framePen);
        pDC->TextOut(box.left + 2 * pad + swatch, top, entry.text);
        top += line;
    }
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    pDC->SelectObject(previousFont);
}

// The surface's background mode and colours, which the chart and the legend
// change, put back when this object goes.
class KeptTextSettings {
public:
    explicit KeptTextSettings(CDC* pDC)
        : m_dc(pDC),
          m_mode(pDC->GetBkMode()),
          m_back(pDC->GetBkColor()),
          m_text(pDC->GetTextColor()) {}
    ~KeptTextSettings() {
        m_dc->SetBkMode(m_mode);
        m_dc->SetBkColor(m_back);
        m_dc->SetTextColor(m_text);
    }
    KeptTextSettings(const KeptTextSettings&) = delete;
    KeptTextSettings& operator=(const KeptTextSettings&) = delete;

private:
    CDC* m_dc;
    int m_mode;
    COLORREF m_back;
    COLORREF m_text;
};

}  // namespace

std::optional<PlotMapping> DrawComparison(CDC* pDC, const CRect& rect,
                                          std::span<const ComparisonCurve> curves,
                                          Normalization normalization, bool timeLabels) {
    const std::size_t count = std::min<std::size_t>(curves.size(), kMaxComparisonCurves);
    std::vector<std::vector<double>> pairs;  // read by the plot in place while it draws
    pairs.reserve(count);
    std::vector<LegendEntry> legend;
    const KeptTextSettings kept(pDC);
    CPlot plot(pDC, rect);
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<double>& points =
            pairs.emplace_back(ChartPairs(curves[k], normalization));
        const int index = curves[k].colour.value_or(static_cast<int>(k));
        const COLORREF colour =
            kCurveColours[static_cast<std::size_t>(index) % std::size(kCurveColours)];
        legend.push_back({curves[k].name, colour});
        if (points.empty()) {
            legend.back().text += " (no data)";
            continue;
        }
        plot.AddCurve(static_cast<int>(points.size() / 2), points.data(), points.data() + 1,
                      PLS_LINES, colour, PVT_DOUBLE, PVT_DOUBLE, 2, 2, nullptr, nullptr);
        plot.m_curves[plot.m_nCurves - 1].nPenWidth = kCurvePenWidth;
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
