// Draw: the data range, the surface's preparation, the layout, the marks and
// the curves in the order they were added.

#include <algorithm>
#include <vector>

#include "plot/plot.h"
#include "plot/plot_internal.h"

namespace {

// The drawing scale grows by kScaleGrowth for every kScaleGrowthWidth units
// of the plot rectangle's width.
constexpr double kScaleGrowth = 0.2;
constexpr double kScaleGrowthWidth = 1000;
// A bar is this fraction of the data area's width divided by the number of
// points to each side of its point: the bars cover 70 % of the width.
constexpr double kBarHalfWidthFraction = 0.35;
// Autoscale with bars widens the x range by 1/kBarMarginDivisor of it on the
// left, then by as much of the widened range on the right.
constexpr double kBarMarginDivisor = 20;
// A PMS_BOX mark reaches this many device units to each side, unscaled.
constexpr int kMarkBoxHalfSize = 3;

// Takes value into min..max: below min replaces min, else above max replaces max.
void TakeIntoRange(double& min, double& max, double value) {
    if (value < min) {
        min = value;
    } else if (value > max) {
        max = value;
    }
}

}  // namespace

int CPlot::Draw() {
    if (m_nCurves < 1 || m_nCurves > kPlotMaxCurves) {
        return 0;
    }
    CDC* dc = m_pDC;
    CRect clipBox;
    dc->GetClipBox(&clipBox);

    m_dDrawScale =
        (1 + kScaleGrowth * (m_rect.right - m_rect.left) / kScaleGrowthWidth) * m_dFontScale;
    m_nMarkUnit = TruncToDevice(m_dDrawScale);

    CPen framePen(PS_SOLID, 1, m_crText);
    CBrush backBrush(m_crBack);
    if (m_bFixedRange == 0) {
        AutoscaleRange();
    }

    dc->SetBkColor(m_crBack);
    dc->SetTextColor(m_crText);
    {
        ScopedSelection<CPen> selectedPen(dc, framePen);
        ScopedSelection<CBrush> selectedBrush(dc, backBrush);
        dc->SetBkMode(TRANSPARENT);

        if (DrawAxes() == 0) {
            return 0;
        }
        PlotColourPair colours(dc);
        DrawMarks(colours);

        if (m_bClipRegion != 0) {
            // The surface clips; this drawing keeps its range, a later one autoscales.
            m_bFixedRange = 0;
            CRgn frameRegion;
            frameRegion.CreateRectRgn(m_rcFrame.left, m_rcFrame.top, m_rcFrame.right,
                                      m_rcFrame.bottom);
            dc->SelectClipRgn(&frameRegion);
        }
        for (int i = 0; i < m_nCurves; ++i) {
            if (m_curves[i].nPoints >= 1) {
                DrawCurve(i, colours);
            }
        }
    }
    if (m_bClipRegion != 0) {
        CRgn previousClip;
        previousClip.CreateRectRgn(clipBox.left, clipBox.top, clipBox.right, clipBox.bottom);
        dc->SelectClipRgn(&previousClip);
    }
    return 1;
}

int CPlot::FirstCurveWithPoint() const {
    int i = 0;
    while (i < m_nCurves && m_curves[i].nPoints < 1) {
        ++i;
    }
    return i;
}

void CPlot::AutoscaleRange() {
    const int first = FirstCurveWithPoint();
    if (first == m_nCurves) {
        return;  // no point anywhere: the range stays as it is
    }
    m_dXMin = m_dXMax = PointX(first, 0);
    m_dYMin = m_dYMax = PointY(first, 0);
    bool bars = false;
    for (int i = first; i < m_nCurves; ++i) {
        if (m_curves[i].nPoints >= 1) {
            bars = bars || (m_curves[i].nStyle & PLS_BARS) != 0;
            WidenRangeToCurve(i);
        }
    }
    if (bars) {
        // Room for the outer bars: the right margin is 1.05 times the left one.
        m_dXMin -= (m_dXMax - m_dXMin) / kBarMarginDivisor;
        m_dXMax += (m_dXMax - m_dXMin) / kBarMarginDivisor;
    }
}

void CPlot::WidenRangeToCurve(int i) {
    const PlotCurve& curve = m_curves[i];
    const bool uniform = IsUniformX(curve);
    if (uniform) {
        // Only the ends of a uniform-x curve count.
        m_dXMin = std::min(m_dXMin, PointX(i, 0));
        m_dXMax = std::max(m_dXMax, PointX(i, curve.nPoints - 1));
    }
    for (int j = 0; j < curve.nPoints; ++j) {
        if (!uniform) {
            TakeIntoRange(m_dXMin, m_dXMax, PointX(i, j));
        }
        TakeIntoRange(m_dYMin, m_dYMax, PointY(i, j));
    }
}

void CPlot::DrawMarks(PlotColourPair& colours) {
    CDC* dc = m_pDC;
    for (int k = 0; k < m_nMarks; ++k) {
        PlotMark& mark = m_marks[k];
        if (mark.bPixel != 0) {
            // Converted with this drawing's layout, once.
            mark.dX = PixelToDataX(TruncToDevice(mark.dX));
            mark.dY = PixelToDataY(TruncToDevice(mark.dY));
            mark.bPixel = 0;
        }
        if (!Inside(mark.dX, mark.dY)) {
            continue;
        }
        colours.Select(1, mark.crColor);
        const int px = DataToPixelX(mark.dX);
        const int py = DataToPixelY(mark.dY);
        if (mark.nStyle & PMS_BOX) {
            const int d = kMarkBoxHalfSize;
            dc->MoveTo(px - d, py - d);
            dc->LineTo(px + d, py - d);
            dc->LineTo(px + d, py + d);
            dc->LineTo(px - d, py + d);
            dc->LineTo(px - d, py - d);
        }
        if (mark.nStyle & PMS_VLINE) {
            DrawDropLine(px);
        }
        if (mark.nStyle & PMS_HLINE) {
            dc->MoveTo(m_rcFrame.left, py);
            dc->LineTo(m_rcFrame.right, py);
        }
    }
}

void CPlot::DrawCurve(int i, PlotColourPair& colours) {
    CDC* dc = m_pDC;
    const PlotCurve& curve = m_curves[i];
    const int n = curve.nPoints;
    const int halfWidth = TruncToDevice(
        (DataToPixelX(m_dXMax) - DataToPixelX(m_dXMin)) * kBarHalfWidthFraction / n + 0.5);
    const bool lines = (curve.nStyle & PLS_LINES) != 0;

    m_dX1 = PointX(i, 0);
    m_dY1 = PointY(i, 0);
    m_bPrevInside = Inside(m_dX1, m_dY1);
    if (m_bFixedRange == 0 || m_bPrevInside) {
        dc->MoveTo(DataToPixel(m_dX1, m_dY1));
    }
    const int base = DataToPixelY(m_dYMin);
    colours.Select(curve.nPenWidth, curve.crColor, curve.nPenStyle);

    if (m_bFixedRange == 0 && curve.nStyle == PLS_LINES) {
        // Plain lines: one polyline through all points.
        std::vector<CPoint> points(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            points[static_cast<size_t>(j)] = DataToPixel(PointX(i, j), PointY(i, j));
        }
        dc->Polyline(points.data(), n);
        return;
    }
    for (int j = 0; j < n; ++j) {
        m_dX2 = PointX(i, j);
        m_dY2 = PointY(i, j);
        m_ptCur = DataToPixel(m_dX2, m_dY2);
        DrawCurvePoint(curve, halfWidth, base, lines);
        if (curve.nStyle != 0) {
            dc->MoveTo(m_ptCur);
        }
    }
}

void CPlot::DrawCurvePoint(const PlotCurve& curve, int halfWidth, int base, bool lines) {
    const int style = curve.nStyle;
    if (style & PLS_BARS) {
        DrawBar(halfWidth, base);  // bars are never clipped
    } else if (m_bFixedRange != 0) {
        DrawClippedPoint(style, lines);
    } else if (style & (PLS_AT_TOP | PLS_AT_BOTTOM)) {
        // On the frame's edges only: nothing at the point and no joining line.
        DrawAtEdges(m_ptCur.x, style);
        if (style & PLS_DROPLINE) {
            DrawDropLine(m_ptCur.x);
        }
    } else {
        if (lines) {
            m_pDC->LineTo(m_ptCur);
        }
        DrawMarker(m_pDC, m_ptCur.x, m_ptCur.y, style, m_nMarkUnit);
    }
}

void CPlot::DrawBar(int halfWidth, int base) {
    const CPoint& p = m_ptCur;
    if (base == p.y) {
        m_pDC->MoveTo(p.x - halfWidth, base);
        m_pDC->LineTo(p.x + halfWidth, p.y);
    } else {
        m_pDC->Rectangle(p.x - halfWidth, base, p.x + halfWidth, p.y);
    }
}

void CPlot::DrawClippedPoint(int style, bool lines) {
    if (ClipSegment(lines) == 0) {
        return;
    }
    const bool atEdge = (style & (PLS_AT_TOP | PLS_AT_BOTTOM)) != 0;
    // ClipSegment may have moved m_ptCur to a crossing.
    const CPoint p = m_ptCur;
    if (lines && !atEdge) {
        m_pDC->LineTo(p);
    }
    if (!m_bInside) {
        return;
    }
    DrawAtEdges(p.x, style);
    DrawMarker(m_pDC, p.x, p.y, style, m_nMarkUnit);
    if (style & PLS_DROPLINE) {
        if (atEdge) {
            DrawDropLine(p.x);
        } else {
            m_pDC->LineTo(p);
        }
    }
}

void CPlot::DrawAtEdges(int x, int style) {
    if (style & PLS_AT_TOP) {
        DrawMarker(m_pDC, x, m_rcFrame.top, style, m_nMarkUnit);
    }
    if (style & PLS_AT_BOTTOM) {
        DrawMarker(m_pDC, x, m_rcFrame.bottom, style, m_nMarkUnit);
    }
}

void CPlot::DrawDropLine(int x) {
    m_pDC->MoveTo(x, m_rcFrame.bottom);
    m_pDC->LineTo(x, m_rcFrame.top);
}
