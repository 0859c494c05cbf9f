// Element accessors: read element index of a caller's array as a double.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plot/plot.h"

namespace {

// Copies the bytes instead of dereferencing a T pointer, so the caller's array needs no particular
// alignment.
template <typename T>
double Read(const void* array, int index) {
    T value;
    // Widened before the multiplication so that a large index does not overflow int.
    const auto offset = static_cast<std::ptrdiff_t>(sizeof(T)) * index;
    std::memcpy(&value, static_cast<const unsigned char*>(array) + offset, sizeof(T));
    return static_cast<double>(value);
}

// Its address also marks a curve as uniform in x, see IsUniformX.
double ReadIndex(const void* /*array*/, int index) {
    return index;
}

}  // namespace

double PlotIdentity(double value) {
    return value;
}

// A type outside the table is read as unsigned bytes.
PlotValueFn CPlot::ValueFn(int type) const {
    return type >= 0 && type < kPlotValueTypes ? m_pfnValue[type] : m_pfnValue[PVT_UCHAR];
}

bool CPlot::IsUniformX(const PlotCurve& curve) const {
    return curve.pfnXValue == &ReadIndex;
}

// Element sizes are fixed here, not taken from the compiler: long is read as 32 bits and long
// double as a plain double, so callers' arrays must match.
void CPlot::FillValueTable() {
    m_pfnValue[PVT_FLOAT] = &Read<float>;
    m_pfnValue[PVT_DOUBLE] = &Read<double>;
    m_pfnValue[PVT_LONGDOUBLE] = &Read<double>;
    m_pfnValue[PVT_CHAR] = &Read<std::int8_t>;
    m_pfnValue[PVT_UCHAR] = &Read<std::uint8_t>;
    m_pfnValue[PVT_SHORT] = &Read<std::int16_t>;
    m_pfnValue[PVT_USHORT] = &Read<std::uint16_t>;
    m_pfnValue[PVT_INT] = &Read<std::int32_t>;
    m_pfnValue[PVT_UINT] = &Read<std::uint32_t>;
    m_pfnValue[PVT_LONG] = &Read<std::int32_t>;
    m_pfnValue[PVT_ULONG] = &Read<std::uint32_t>;
    m_pfnValue[PVT_INDEX] = &ReadIndex;
    m_pfnValue[PVT_INDEX + 1] = &ReadIndex;
}

// A uniform curve is computed without its reader or transform: dX0 = 10, dXStep = 0.5, nXStride =
// 2 and j = 3 give 13.
double CPlot::PointX(int i, int j) const {
    const PlotCurve& curve = m_curves[i];
    if (IsUniformX(curve)) {
        return curve.dX0 + curve.dXStep * curve.nXStride * j;
    }
    return curve.pfnXTransform(curve.pfnXValue(curve.pX, curve.nXStride * j));
}

// Has no uniform shortcut: the transform is applied even when the reader returns the index.
double CPlot::PointY(int i, int j) const {
    const PlotCurve& curve = m_curves[i];
    return curve.pfnYTransform(curve.pfnYValue(curve.pY, curve.nYStride * j));
}
