#pragma once
// What a position on a drawn chart means: the chart's time axis for a
// document's data, the mapping kept from the chart's last drawing turned back
// into data, and the zoom ranges that a dragged rectangle or a wheel turn ask
// for. The conversions are the plot's own.

#include <memory>
#include <optional>

#include "framework/types.h"
#include "plot/plot.h"

class CWQDDoc;

// The range of one axis of the chart, in the axis's own values: log10 of the
// time in µs on the log time axis, the time in µs on the linear one, the
// curves' values on the value axis.
struct AxisRange {
    double min = 0.0;
    double max = 1.0;
};

// A zoom of the chart: the range chosen for each axis; an axis without one
// shows its autoscaled range, so that no data are clipped on it.
struct ChartZoom {
    std::optional<AxisRange> x;
    std::optional<AxisRange> y;

    bool Any() const { return x || y; }
};

// A data range of the chart: x as the chart draws it (log10 of the time in µs
// on the log axes), y the curves' values.
struct ChartRange {
    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
};

// Whether the chart's time axis is logarithmic for the document's data: log10
// of the time in µs in the normal and background modes, the time itself in
// the scope modes.
bool IsLogTimeAxis(const CWQDDoc& doc);
// The x of point i of the document as the chart draws it.
double ChartX(const CWQDDoc& doc, int i);
// The x at which the chart draws a time in µs, and the time at an x.
double ChartXOfTime(const CWQDDoc& doc, double timeUs);
double TimeOfChartX(const CWQDDoc& doc, double x);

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
