#pragma once
// The readout of a chart under the pointer: the time and the value there, or,
// near a point of the running average, that point.

#include <optional>
#include <string>

#include "framework/types.h"

class ChartGeometry;
class CWQDDoc;

// How near (in device units) the pointer must come to a point of the running
// average to read that point.
constexpr int kReadoutPointDistance = 6;

struct ChartReadout {
    double time = 0.0;   // µs
    double value = 0.0;  // in the curves' unit
    int point = -1;      // the running average's point read, or -1
};

// What the chart drawn for doc with geometry shows at pointer: nothing
// outside its frame; the nearest point of the running average within
// kReadoutPointDistance, if any (drawn inside the shown range); else the
// time and the value at the pointer itself.
std::optional<ChartReadout> ReadChart(const ChartGeometry& geometry, const CWQDDoc& doc,
                                      CPoint pointer);

// The readout as the status bar shows it ("" for nothing):
// "t = 1234.57 µs   Amplitude = 0.512346", or for a point
// "Point 17   t = 1234.57 µs   Amplitude = 0.512346" (points counted from 1).
std::string ReadoutText(const std::optional<ChartReadout>& readout, const CWQDDoc& doc);
