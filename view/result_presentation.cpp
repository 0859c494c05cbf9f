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

namespace {

constexpr COLORREF kCurveColour = 0xFF0000;  // blue
constexpr COLORREF kAverageColour = 0;       // black
constexpr int kPlotLeft = 110;               // right of the form's controls
constexpr int kMinPlotSize = 50;
constexpr int kMargin = 3;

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

CRect PlotRect(const CRect& client, int textHeight) {
    CRect rect;
    rect.left = kPlotLeft;
    rect.top = static_cast<int>(client.top + 0.8 * textHeight);
    rect.right = std::max(client.right - kMargin, rect.left + kMinPlotSize);
    rect.bottom = std::max(client.bottom - kMargin, rect.top + kMinPlotSize);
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
        if (valid == m_n) {
            m_plot.AddCurve(m_n, m_x, y, style, colour, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr,
                            nullptr);
            return;
        }
        if (valid == 0) {
            return;
        }
        std::vector<double>& pairs = m_pairs.emplace_back();
        pairs.reserve(2 * static_cast<size_t>(valid));
        for (int i = 0; i < m_n; ++i) {
            if (finite(i)) {
                pairs.push_back(m_x[i]);
                pairs.push_back(y[i]);
            }
        }
        m_plot.AddCurve(valid, pairs.data(), pairs.data() + 1, style, colour, PVT_DOUBLE,
                        PVT_DOUBLE, 2, 2, nullptr, nullptr);
    }

private:
    CPlot& m_plot;
    const double* m_x;
    int m_n;
    std::deque<std::vector<double>> m_pairs;  // elements stay in place as it grows
};

}  // namespace

void DrawResults(CDC* pDC, const CRect& clientRect, const CWQDDoc& doc) {
    const int points = std::min(doc.m_nPoints, kMaxPoints);
    if (points <= 0) {
        return;
    }
    const std::string summary = Summary(doc);
    pDC->DrawText(summary, clientRect, DT_CENTER | DT_TOP);
    const int textHeight = pDC->GetTextExtent(summary).cy;

    const bool scope = doc.m_nMode >= ModeScopePreamp;
    double x[kMaxPoints];
    for (int i = 0; i < points; ++i) {
        x[i] = scope ? doc.m_dTime[i] : std::log10(doc.m_dTime[i]);
    }

    CPlot plot(pDC, PlotRect(clientRect, textHeight));
    CurveAdder curves(plot, x, points);
    const int averages = std::clamp(doc.m_nAveragesDone, 0, kMaxCurves);
    for (int k = 0; k < averages; ++k) {
        curves.Add(doc.m_dCurve[k], PLS_LINES, kCurveColour);
    }
    curves.Add(doc.m_dAverage, PLS_SQUARE, kAverageColour);
    plot.SetAxisTitles(scope ? "time [us]" : "log time/us",
                       doc.m_nMode == ModeBackground ? "Ratio" : "Amplitude");
    plot.Draw();
}
