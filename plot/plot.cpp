// Construction, settings, the curve and mark tables, the data range and the
// mapping between data and device coordinates.

#include "plot/plot.h"

#include <cmath>
#include <utility>

#include "plot/plot_internal.h"

CPlot::CPlot(CDC* pDC, const CRect& rect) {
    Init(pDC, rect);
}

// The accessor table must be filled before any curve is added, because AddCurve copies its
// function pointers into the curve's record.
void CPlot::Init(CDC* pDC, const CRect& rect) {
    m_pDC = pDC;
    m_rect = rect;
    FillValueTable();
    SetDefaults();
}

void CPlot::SetDefaults() {
    // Setting the counts to zero is enough to empty both tables; old records stay in the arrays
    // until they are overwritten.
    m_nCurves = 0;
    m_nMarks = 0;
    m_nXDivisor = 40;
    m_nYDivisor = 40;
    m_dXMin = 0.0;
    m_dXMax = 1.0;
    m_dYMin = 0.0;
    m_dYMax = 1.0;
    // A zero scale means that no layout exists yet, which ZoomToPixelRect tests before it divides.
    m_dXScale = 0.0;
    m_dYScale = 0.0;
    m_bFixedRange = 0;
    m_bGrid = 0;
    m_nGridStyle = PS_DOT;
    m_crGrid = 0xC0C0C0;
    m_bXEngineering = 0;
    m_bYEngineering = 0;
    m_bExpandToTicks = 1;
    m_bClipRegion = 0;
    m_dXMinStep = 0.0;
    m_pfnXLabel = nullptr;
    m_bXExact = 0;
    m_bYExact = 0;
    SetColors(0, 0xFFFFFF, 0xFFFFFF);
    m_strXTitle.clear();
    m_strYTitle.clear();
    m_dFontScale = 1.0;
}

void CPlot::SetColors(COLORREF foreground, COLORREF spare, COLORREF background) {
    m_crText = foreground;
    m_crSpare = spare;
    m_crBack = background;
}

void CPlot::SetFontScale(double scale) {
    // Both bounds are exclusive, and not-a-number fails the comparisons, so a rejected scale
    // leaves the former one in force.
    if (scale > 0.5 && scale < 500) {
        m_dFontScale = scale;
    }
}

void CPlot::AddCurveRecord(const PlotCurve& curve) {
    if (m_nCurves < 0 || m_nCurves >= kPlotMaxCurves) {
        return;
    }
    // Adding a curve returns the plot to autoscaling, so SetRange has to come after the curves. A
    // curve refused by the full table leaves the flag alone.
    m_bFixedRange = 0;
    m_curves[m_nCurves++] = curve;
}

void CPlot::AddCurve(int n, const void* x, const void* y, int style, COLORREF color, int xType,
                     int yType, int xStride, int yStride, PlotTransformFn xTransform,
                     PlotTransformFn yTransform) {
    // The values follow the member order of PlotCurve: 0.0 and 1.0 fill the uniform-x fields, and
    // the 1 after the colour is the pen width. The pen style keeps its default, PS_SOLID.
    AddCurveRecord({n, x, y, 0.0, 1.0, style, color, 1, ValueFn(xType), ValueFn(yType), xStride,
                    yStride, xTransform ? xTransform : &PlotIdentity,
                    yTransform ? yTransform : &PlotIdentity});
}

void CPlot::AddCurveUniformX(int n, double x0, double xStep, const void* y, int style,
                             COLORREF color, int yType, int xStride, int yStride,
                             PlotTransformFn xTransform, PlotTransformFn yTransform) {
    // The null x array marks the curve as uniform. With x0 = 2, xStep = 0.5 and xStride = 2, point
    // 3 lies at 2 + 0.5 × 2 × 3 = 5.
    AddCurveRecord({n, nullptr, y, x0, xStep, style, color, 1, m_pfnValue[PVT_INDEX],
                    ValueFn(yType), xStride, yStride, xTransform ? xTransform : &PlotIdentity,
                    yTransform ? yTransform : &PlotIdentity});
}

int CPlot::AddMarkRecord(const PlotMark& mark) {
    if (m_nMarks < 0 || m_nMarks >= kPlotMaxMarks) {
        return 1;
    }
    m_marks[m_nMarks++] = mark;
    return 0;
}

int CPlot::AddMarker(double x, double y, int style, COLORREF color) {
    return AddMarkRecord({0, x, y, style, color});
}

int CPlot::AddPixelMarker(int x, int y, int style, COLORREF color) {
    // The casts are required: brace initialisation does not accept an int variable for a double
    // member.
    return AddMarkRecord({1, static_cast<double>(x), static_cast<double>(y), style, color});
}

// The ends may come in either order: 5 and 2 are stored as 2 to 5. An empty range, such as 3 to 3,
// is stored too but leaves m_bFixedRange as it was.
void CPlot::SetRange(double x1, double x2, double y1, double y2) {
    m_dXMin = x1 < x2 ? x1 : x2;
    m_dXMax = x1 < x2 ? x2 : x1;
    m_dYMin = y1 < y2 ? y1 : y2;
    m_dYMax = y1 < y2 ? y2 : y1;
    if (m_dXMin < m_dXMax && m_dYMin < m_dYMax) {
        m_bFixedRange = 1;
    }
}

void CPlot::ZoomToPixelRect(int left, int top, int right, int bottom) {
    if (m_dXScale == 0.0 || m_dYScale == 0.0) {
        return;
    }
    // All four corners are converted before the range changes, since the conversions themselves
    // read m_dXMin and m_dYMin.
    double xMax = PixelToDataX(right);
    double xMin = PixelToDataX(left);
    // Device y grows downwards, so the top edge gives the larger data value. The swaps below
    // accept a rectangle given from any corner.
    double yMax = PixelToDataY(top);
    double yMin = PixelToDataY(bottom);
    if (xMax < xMin) {
        std::swap(xMax, xMin);
    }
    if (yMax < yMin) {
        std::swap(yMax, yMin);
    }
    m_dXMin = xMin;
    m_dXMax = xMax;
    m_dYMin = yMin;
    m_dYMax = yMax;
    if (m_dXMax > m_dXMin && m_dYMax > m_dYMin) {
        m_bFixedRange = 1;
    }
}

void CPlot::SetAxisTitles(const std::string& xTitle, const std::string& yTitle) {
    m_strXTitle = xTitle;
    m_strYTitle = yTitle;
}

// All six pointers are written without a test, so none may be null.
void CPlot::GetMapping(double* xMin, double* yMin, double* xScale, double* yScale, int* x0,
                       int* y0) const {
    *xMin = m_dXMin;
    *yMin = m_dYMin;
    *xScale = m_dXScale;
    *yScale = m_dYScale;
    *x0 = m_nX0;
    *y0 = m_nY0;
}

PlotMapping CPlot::Mapping() const {
    return {m_dXMin, m_dXMax, m_dYMin, m_dYMax, m_dXScale, m_dYScale, m_nX0, m_nY0, m_rcFrame};
}

// Restores positions only: curves, marks and m_bFixedRange stay as they are.
void CPlot::SetMapping(const PlotMapping& mapping) {
    m_dXMin = mapping.xMin;
    m_dXMax = mapping.xMax;
    m_dYMin = mapping.yMin;
    m_dYMax = mapping.yMax;
    m_dXScale = mapping.xScale;
    m_dYScale = mapping.yScale;
    m_nX0 = mapping.x0;
    m_nY0 = mapping.y0;
    m_rcFrame = mapping.frame;
}

CRect PlotMapping::DataArea() const {
    // The extent is rounded before it is added, so that a product just under a whole number does
    // not lose a unit to truncation: 199.9999 from x0 = 50 gives 250, not 249.
    return {x0, TruncToDevice(y0 - std::round((yMax - yMin) * yScale)),
            TruncToDevice(x0 + std::round((xMax - xMin) * xScale)), y0};
}

int CPlot::DataToPixelX(double x) const {
    return TruncToDevice(m_nX0 + (x - m_dXMin) * m_dXScale);
}

int CPlot::DataToPixelY(double y) const {
    return TruncToDevice(m_nY0 - (y - m_dYMin) * m_dYScale);
}

double CPlot::PixelToDataX(int px) const {
    // Needs a non-zero scale. It undoes DataToPixelX only to within the truncated fraction: in the
    // example there, 70 gives back about 2.92, not 3.
    return (px - m_nX0) / m_dXScale + m_dXMin;
}

double CPlot::PixelToDataY(int py) const {
    return (m_nY0 - py) / m_dYScale + m_dYMin;
}

bool CPlot::Inside(double x, double y) const {
    // Points on the edges count as inside; a not-a-number coordinate fails the comparisons and
    // counts as outside.
    return m_dXMin <= x && x <= m_dXMax && m_dYMin <= y && y <= m_dYMax;
}
