/*
 * Reads the chart in two stages: a search in device units for a nearby point of the running
 * average, then, if there is none, the inverse mapping of the pointer itself. The result's point
 * index, -1 in the second case, carries that choice on to ReadoutText, which writes a point number
 * only for a real index.
 */
#include "view/chart_readout.h"

#include <cmath>

#include "plot/plot_number.h"
#include "record/wqddoc.h"
#include "view/chart_geometry.h"
#include "view/result_presentation.h"

namespace {

// The running average's point nearest to pointer within the readout
// distance and inside the shown range, or -1.
int NearestAveragePoint(const ChartGeometry& geometry, const CWQDDoc& doc, CPoint pointer) {
    const PlotMapping& m = geometry.Mapping();
    int nearest = -1;
    // Squares are compared, starting from 6 * 6 = 36, so a point exactly 6 units away still
    // counts; of two equally near points the later one wins.
    long long nearestDistance =
        static_cast<long long>(kReadoutPointDistance) * kReadoutPointDistance;
    for (int i = 0; i < ChartPointCount(doc); ++i) {
        const double x = ChartX(doc, i);
        const double y = doc.m_dAverage[i];
        // The negated form also skips NaN coordinates, because these fail every comparison.
        if (!(x >= m.xMin && x <= m.xMax && y >= m.yMin && y <= m.yMax)) {
            continue;  // not drawn, or drawn outside the shown range
        }
        const CPoint p = geometry.DevicePoint(x, y);
        const long long dx = p.x - pointer.x;
        const long long dy = p.y - pointer.y;
        if (dx * dx + dy * dy <= nearestDistance) {
            nearest = i;
            nearestDistance = dx * dx + dy * dy;
        }
    }
    return nearest;
}

}  // namespace

std::optional<ChartReadout> ReadChart(const ChartGeometry& geometry, const CWQDDoc& doc,
                                      CPoint pointer) {
    if (!geometry.InFrame(pointer)) {
        return std::nullopt;
    }
    const int point = NearestAveragePoint(geometry, doc, pointer);
    if (point >= 0) {
        return ChartReadout{doc.m_dTime[point], doc.m_dAverage[point], point};
    }
    // On a log axis DataX gives log10 of the time, so 3 is reported as 1000 µs.
    const double x = geometry.DataX(pointer.x);
    return ChartReadout{IsLogTimeAxis(doc) ? std::pow(10.0, x) : x, geometry.DataY(pointer.y), -1};
}

std::string ReadoutText(const std::optional<ChartReadout>& readout, const CWQDDoc& doc) {
    if (!readout) {
        return "";
    }
    std::string text = "t = " + FormatG(readout->time) + " \xC2\xB5s   " + ChartValueTitle(doc) +
                       " = " + FormatG(readout->value);
    if (readout->point >= 0) {
        text = "Point " + std::to_string(readout->point + 1) + "   " + text;
    }
    return text;
}
