/*
 * Converts between times, chart values and pixels. ChartGeometry keeps a copy of the mapping and a
 * CPlot set to it, so that its answers come from the plot's own conversions; the zoom functions
 * only return ranges and change nothing shown.
 */
#include "view/chart_geometry.h"

#include <algorithm>
#include <cmath>

#include "record/wqddoc.h"

bool IsLogTimeAxis(const CWQDDoc& doc) {
    return doc.m_nMode < ModeScopePreamp;
}

double ChartX(const CWQDDoc& doc, int i) {
    return ChartXOfTime(doc, doc.m_dTime[i]);
}

// 1000 µs lies at x = 3 on the log axis; a time of 0 would give minus infinity there.
double ChartXOfTime(const CWQDDoc& doc, double timeUs) {
    return IsLogTimeAxis(doc) ? std::log10(timeUs) : timeUs;
}

double TimeOfChartX(const CWQDDoc& doc, double x) {
    return IsLogTimeAxis(doc) ? std::pow(10.0, x) : x;
}

ChartGeometry::ChartGeometry(const PlotMapping& mapping)
    : m_mapping(mapping), m_plot(std::make_unique<CPlot>()) {
    m_plot->SetMapping(mapping);
}

ChartGeometry::~ChartGeometry() = default;
// A moved-from object has lost its plot, so its pixel conversions must not be called.
ChartGeometry::ChartGeometry(ChartGeometry&&) noexcept = default;
ChartGeometry& ChartGeometry::operator=(ChartGeometry&&) noexcept = default;

bool ChartGeometry::InFrame(CPoint point) const {
    const CRect& frame = m_mapping.frame;
    return frame.left <= point.x && point.x <= frame.right && frame.top <= point.y &&
           point.y <= frame.bottom;
}

CPoint ChartGeometry::ClampToFrame(CPoint point) const {
    const CRect& frame = m_mapping.frame;
    return {std::clamp(point.x, frame.left, frame.right),
            std::clamp(point.y, frame.top, frame.bottom)};
}

double ChartGeometry::DataX(int px) const {
    return m_plot->PixelToDataX(px);
}

double ChartGeometry::DataY(int py) const {
    return m_plot->PixelToDataY(py);
}

CPoint ChartGeometry::DevicePoint(double x, double y) const {
    return {m_plot->DataToPixelX(x), m_plot->DataToPixelY(y)};
}

std::optional<ChartZoom> ChartGeometry::ZoomOfRect(const CRect& rect) const {
    // A scratch plot, because zooming changes the plot's ranges and m_plot must keep the drawn
    // mapping.
    CPlot plot;
    plot.SetMapping(m_mapping);
    plot.ZoomToPixelRect(rect.left, rect.top, rect.right, rect.bottom);
    if (plot.m_bFixedRange == 0) {
        return std::nullopt;
    }
    return ChartZoom{AxisRange{plot.m_dXMin, plot.m_dXMax}, AxisRange{plot.m_dYMin, plot.m_dYMax}};
}

// Scales both distances from the point: range 0 to 10 about x = 4 with factor 0.5 gives 2 to 7,
// where 4 still lies 40% along.
AxisRange ChartGeometry::XZoomedAbout(CPoint point, double factor) const {
    const double x = DataX(point.x);
    return {x + (m_mapping.xMin - x) * factor, x + (m_mapping.xMax - x) * factor};
}

AxisRange ChartGeometry::YZoomedAbout(CPoint point, double factor) const {
    const double y = DataY(point.y);
    return {y + (m_mapping.yMin - y) * factor, y + (m_mapping.yMax - y) * factor};
}
