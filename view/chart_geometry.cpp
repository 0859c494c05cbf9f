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
ChartGeometry::ChartGeometry(ChartGeometry&&) noexcept = default;
ChartGeometry& ChartGeometry::operator=(ChartGeometry&&) noexcept = default;

bool ChartGeometry::InDataArea(CPoint point) const {
    const CRect area = DataArea();
    return area.left <= point.x && point.x <= area.right && area.top <= point.y &&
           point.y <= area.bottom;
}

CPoint ChartGeometry::ClampToDataArea(CPoint point) const {
    const CRect area = DataArea();
    return {std::clamp(point.x, area.left, area.right), std::clamp(point.y, area.top, area.bottom)};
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

std::optional<ChartRange> ChartGeometry::RangeOfRect(const CRect& rect) const {
    CPlot plot;
    plot.SetMapping(m_mapping);
    plot.ZoomToPixelRect(rect.left, rect.top, rect.right, rect.bottom);
    if (plot.m_bFixedRange == 0) {
        return std::nullopt;
    }
    return ChartRange{plot.m_dXMin, plot.m_dXMax, plot.m_dYMin, plot.m_dYMax};
}

ChartRange ChartGeometry::ZoomedAbout(CPoint point, double factor) const {
    const double x = DataX(point.x);
    const double y = DataY(point.y);
    const PlotMapping& m = m_mapping;
    return {x + (m.xMin - x) * factor, x + (m.xMax - x) * factor, y + (m.yMin - y) * factor,
            y + (m.yMax - y) * factor};
}
