// Clipping of curve segments against a fixed data range. The previous point
// is (m_dX1, m_dY1), the current one (m_dX2, m_dY2); the bounds of the range
// count as inside.

#include <cmath>

#include "plot/plot.h"

namespace {

constexpr double kEpsilon = 1e-200;

bool Between(double value, double a, double b) {
    return a <= b ? a <= value && value <= b : b <= value && value <= a;
}

}  // namespace

int CPlot::ClipSegment(int lines) {
    if (lines == 0) {
        m_ptCur = DataToPixel(m_dX2, m_dY2);
        m_bInside = Inside(m_dX2, m_dY2);
        return m_bInside;
    }
    if (!ChooseCrossings(m_dX2 - m_dX1, m_dY2 - m_dY1)) {
        return 0;  // the same point again
    }

    m_bInside = Inside(m_dX2, m_dY2);
    if (m_bInside) {
        m_ptCur = DataToPixel(m_dX2, m_dY2);
    }
    const int result = m_bPrevInside && m_bInside ? 1 : ClipAtBoundaries();

    m_dX1 = m_dX2;
    m_dY1 = m_dY2;
    m_bPrevInside = m_bInside;
    return result;
}

bool CPlot::ChooseCrossings(double dx, double dy) {
    const bool noWidth = std::fabs(dx) <= kEpsilon;
    const bool noHeight = std::fabs(dy) <= kEpsilon;
    if (noWidth && noHeight) {
        return false;
    }
    if (noWidth) {
        m_pfnCrossX = &CPlot::IntersectNone;
        m_pfnCrossY = &CPlot::IntersectSteepY;
    } else if (noHeight) {
        m_pfnCrossX = &CPlot::IntersectFlatX;
        m_pfnCrossY = &CPlot::IntersectNone;
    } else {
        m_dSlope = dy / dx;
        m_pfnCrossX = &CPlot::IntersectX;
        m_pfnCrossY = &CPlot::IntersectY;
    }
    return true;
}

int CPlot::ClipAtBoundaries() {
    // Crossings with the boundaries, always tried in this order.
    const struct {
        CrossFn cross;
        double c;
    } boundaries[] = {{m_pfnCrossY, m_dYMin},
                      {m_pfnCrossY, m_dYMax},
                      {m_pfnCrossX, m_dXMin},
                      {m_pfnCrossX, m_dXMax}};
    // Leaving: the crossing ends the line. Entering: the line starts at the
    // crossing. Passing through: from the first crossing to the second.
    const int needed = m_bPrevInside || m_bInside ? 1 : 2;
    int found = 0;
    for (const auto& boundary : boundaries) {
        if (!(this->*boundary.cross)(boundary.c)) {
            continue;
        }
        ++found;
        const CPoint crossing = DataToPixel(m_dXc, m_dYc);
        if (m_bPrevInside || (!m_bInside && found == 2)) {
            m_ptCur = crossing;
        } else {
            m_pDC->MoveTo(crossing);
        }
        if (found == needed) {
            return 1;
        }
    }
    return 0;
}

int CPlot::IntersectNone(double /*c*/) {
    return 0;
}

int CPlot::IntersectFlatX(double c) {
    m_dXc = c;
    m_dYc = m_dY1;
    return m_dYMin <= m_dY1 && m_dY1 <= m_dYMax && Between(c, m_dX1, m_dX2);
}

int CPlot::IntersectSteepY(double c) {
    m_dXc = m_dX1;
    m_dYc = c;
    return m_dXMin <= m_dX1 && m_dX1 <= m_dXMax && Between(c, m_dY1, m_dY2);
}

int CPlot::IntersectX(double c) {
    m_dXc = c;
    m_dYc = (c - m_dX1) * m_dSlope + m_dY1;
    return m_dYMin <= m_dYc && m_dYc <= m_dYMax && Between(m_dYc, m_dY1, m_dY2);
}

int CPlot::IntersectY(double c) {
    m_dXc = (c - m_dY1) / m_dSlope + m_dX1;
    m_dYc = c;
    return m_dXMin <= m_dXc && m_dXc <= m_dXMax && Between(m_dXc, m_dX1, m_dX2);
}
