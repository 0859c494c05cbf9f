// Draw: the data range, the surface's preparation, the layout, the marks and
// the curves in the order they were added.

#include <vector>

#include "plot/plot.h"
#include "plot/plot_internal.h"

int CPlot::Draw() {
    if (m_nCurves < 1 || m_nCurves > kPlotMaxCurves) {
        return 0;
    }
    CDC* dc = m_pDC;
    CRect clipBox;
    dc->GetClipBox(&clipBox);

    m_dDrawScale = (1 + 0.2 * (m_rect.right - m_rect.left) / 1000) * m_dFontScale;
    g_nMarkUnit = TruncToDevice(m_dDrawScale);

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

void CPlot::AutoscaleRange() {
    int seed = 0;
    while (seed < m_nCurves && m_curves[seed].nPoints < 1) {
        ++seed;
    }
    if (seed == m_nCurves) {
        return;  // no point anywhere: the range stays as it is
    }
    m_dXMin = m_dXMax = PointX(seed, 0);
    m_dYMin = m_dYMax = PointY(seed, 0);
    bool bars = false;
    for (int i = 0; i < m_nCurves; ++i) {
        const PlotCurve& curve = m_curves[i];
        if (curve.nPoints < 1) {
            continue;
        }
        bars = bars || (curve.nStyle & PLS_BARS) != 0;
        const bool uniform = IsUniformX(curve);
        if (uniform) {
            // Only the ends of a uniform-x curve count.
            const double first = PointX(i, 0);
            const double last = PointX(i, curve.nPoints - 1);
            if (first < m_dXMin) {
                m_dXMin = first;
            }
            if (last > m_dXMax) {
                m_dXMax = last;
            }
        }
        for (int j = 0; j < curve.nPoints; ++j) {
            if (!uniform) {
                const double x = PointX(i, j);
                if (x < m_dXMin) {
                    m_dXMin = x;
                } else if (x > m_dXMax) {
                    m_dXMax = x;
                }
            }
            const double y = PointY(i, j);
            if (y < m_dYMin) {
                m_dYMin = y;
            } else if (y > m_dYMax) {
                m_dYMax = y;
            }
        }
    }
    if (bars) {
        // Room for the outer bars: the right margin is 1.05 times the left one.
        m_dXMin -= (m_dXMax - m_dXMin) / 20;
        m_dXMax += (m_dXMax - m_dXMin) / 20;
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
            dc->MoveTo(px - 3, py - 3);
            dc->LineTo(px + 3, py - 3);
            dc->LineTo(px + 3, py + 3);
            dc->LineTo(px - 3, py + 3);
            dc->LineTo(px - 3, py - 3);
        }
        if (mark.nStyle & PMS_VLINE) {
            dc->MoveTo(px, m_rcFrame.bottom);
            dc->LineTo(px, m_rcFrame.top);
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
    const int halfWidth =
        TruncToDevice((DataToPixelX(m_dXMax) - DataToPixelX(m_dXMin)) * 0.35 / n + 0.5);
    const bool lines = (curve.nStyle & PLS_LINES) != 0;

    m_dX1 = PointX(i, 0);
    m_dY1 = PointY(i, 0);
    m_bPrevInside = Inside(m_dX1, m_dY1);
    if (m_bFixedRange == 0 || m_bPrevInside) {
        dc->MoveTo(DataToPixel(m_dX1, m_dY1));
    }
    const int base = DataToPixelY(m_dYMin);
    colours.Select(curve.nPenWidth, curve.crColor);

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
    CDC* dc = m_pDC;
    const int style = curve.nStyle;
    const bool atEdge = (style & (PLS_AT_TOP | PLS_AT_BOTTOM)) != 0;
    if (style & PLS_BARS) {
        // Bars are never clipped.
        const CPoint& p = m_ptCur;
        if (base == p.y) {
            dc->MoveTo(p.x - halfWidth, base);
            dc->LineTo(p.x + halfWidth, p.y);
        } else {
            dc->Rectangle(p.x - halfWidth, base, p.x + halfWidth, p.y);
        }
        return;
    }
    const auto drawAtEdges = [&](int x) {
        if (style & PLS_AT_TOP) {
            DrawMarker(dc, x, m_rcFrame.top, style);
        }
        if (style & PLS_AT_BOTTOM) {
            DrawMarker(dc, x, m_rcFrame.bottom, style);
        }
    };
    const auto dropLine = [&](int x) {
        dc->MoveTo(x, m_rcFrame.bottom);
        dc->LineTo(x, m_rcFrame.top);
    };

    if (m_bFixedRange != 0) {
        if (ClipSegment(lines) == 0) {
            return;
        }
        // ClipSegment may have moved m_ptCur to a crossing.
        const CPoint p = m_ptCur;
        if (lines && !atEdge) {
            dc->LineTo(p);
        }
        if (m_bInside) {
            drawAtEdges(p.x);
            DrawMarker(dc, p.x, p.y, style);
            if (style & PLS_DROPLINE) {
                if (atEdge) {
                    dropLine(p.x);
                } else {
                    dc->LineTo(p);
                }
            }
        }
    } else if (atEdge) {
        // On the frame's edges only: nothing at the point and no joining line.
        drawAtEdges(m_ptCur.x);
        if (style & PLS_DROPLINE) {
            dropLine(m_ptCur.x);
        }
    } else {
        if (lines) {
            dc->LineTo(m_ptCur);
        }
        DrawMarker(dc, m_ptCur.x, m_ptCur.y, style);
    }
}
