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
    // The data area: the range shown.
    CRect DataArea() const { return m_mapping.DataArea(); }
    // The frame drawn round the data area, with the gap between them: the
    // pointer reads and zooms anywhere in it. Its edges count as inside.
    bool InFrame(CPoint point) const;
    // point moved into the frame.
    CPoint ClampToFrame(CPoint point) const;

    double DataX(int px) const;
    double DataY(int py) const;
    CPoint DevicePoint(double x, double y) const;

    // The zoom of both axes to a device rectangle dragged over the chart (in
    // any corner order); nothing when it holds no area.
    std::optional<ChartZoom> ZoomOfRect(const CRect& rect) const;
    // The shown x or y range scaled by factor (below 1 zooms in) about the
    // data under point, which stays where it is.
    AxisRange XZoomedAbout(CPoint point, double factor) const;
    AxisRange YZoomedAbout(CPoint point, double factor) const;

private:
    PlotMapping m_mapping;
    std::unique_ptr<CPlot> m_plot;  // holds the mapping for the plot's conversions
};
