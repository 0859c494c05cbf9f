#pragma once
// What a position on a drawn chart means: the mapping kept from the chart's
// last drawing turned back into data, and the zoom ranges that a dragged
// rectangle or a wheel turn ask for. The conversions are the plot's own.

#include <memory>
#include <optional>

#include "framework/types.h"
#include "plot/plot.h"
#include "view/result_presentation.h"

class ChartGeometry {
public:
    explicit ChartGeometry(const PlotMapping& mapping);
    ~ChartGeometry();
    ChartGeometry(ChartGeometry&&) noexcept;
    ChartGeometry& operator=(ChartGeometry&&) noexcept;

    const PlotMapping& Mapping() const { return m_mapping; }
    // The data area; its edges count as inside.
    CRect DataArea() const { return m_mapping.DataArea(); }
    bool InDataArea(CPoint point) const;
    // point moved into the data area.
    CPoint ClampToDataArea(CPoint point) const;

    double DataX(int px) const;
    double DataY(int py) const;
    CPoint DevicePoint(double x, double y) const;

    // The range of a device rectangle dragged over the chart (in any corner
    // order); nothing when it holds no area.
    std::optional<ChartRange> RangeOfRect(const CRect& rect) const;
    // The shown range scaled by factor (below 1 zooms in) about the data
    // point under point, which stays where it is.
    ChartRange ZoomedAbout(CPoint point, double factor) const;

private:
    PlotMapping m_mapping;
    std::unique_ptr<CPlot> m_plot;  // holds the mapping for the plot's conversions
};
