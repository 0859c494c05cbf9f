/*
 * Measures the entry texts in the plot's label font, sizes a box from them and paints one row per
 * entry: a colour sample, then the name. The box is placed from the plot's mapping, so the plot
 * must have drawn first. Pen, brush and font are put back before returning, but the background
 * mode and text colour stay changed, which is why the chart functions hold a KeptTextSettings
 * around plot and legend.
 */
#include "view/chart_legend.h"

#include <algorithm>

#include "framework/dc.h"
#include "framework/gdi.h"
#include "plot/plot.h"

namespace {

constexpr COLORREF kLegendFrame = 0x000000;
constexpr COLORREF kLegendBack = 0xFFFFFF;

}  // namespace

void DrawLegend(CDC* pDC, const CPlot& plot, const std::vector<LegendEntry>& entries) {
    CFont font;
    CFont* previousFont = pDC->SelectObject(plot.CreateLabelFont(font));
    const int line = pDC->GetTextExtent("Ag").cy;
    // A line height of 15 gives a pad of 5 and a swatch of 30; a widest text of 60 then makes the
    // box 3 * 5 + 30 + 60 = 105 wide.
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
        CPen pen(PS_SOLID, kChartCurvePenWidth, entry.colour);
        pDC->SelectObject(&pen);
        pDC->MoveTo(box.left + pad, top + line / 2);
        pDC->LineTo(box.left + pad + swatch, top + line / 2);
        // Takes this entry's pen off the surface before the pen is destroyed at the end of the
        // pass.
        pDC->SelectObject(&framePen);
        pDC->TextOut(box.left + 2 * pad + swatch, top, entry.text);
        top += line;
    }
    pDC->SelectObject(previousBrush);
    pDC->SelectObject(previousPen);
    pDC->SelectObject(previousFont);
}

KeptTextSettings::KeptTextSettings(CDC* pDC)
    : m_dc(pDC), m_mode(pDC->GetBkMode()), m_back(pDC->GetBkColor()), m_text(pDC->GetTextColor()) {}

KeptTextSettings::~KeptTextSettings() {
    m_dc->SetBkMode(m_mode);
    m_dc->SetBkColor(m_back);
    m_dc->SetTextColor(m_text);
}
