// Fuzzes the chart with arbitrary curve data, styles, fixed ranges, marks and
// settings on the recording surface: every drawing must end, without
// undefined behaviour, and leave the surface's own pen, brush and font selected.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/recording_dc.h"
#include "plot/plot.h"

namespace {

// Reads values from the input in order; zeros once it is used up.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    template <typename T>
    T Next() {
        T value{};
        const std::size_t n = std::min(sizeof(T), m_size - m_used);
        std::memcpy(&value, m_data + m_used, n);
        m_used += n;
        return value;
    }
    bool Empty() const { return m_used == m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const int width = in.Next<std::uint16_t>() % 3000;
    const int height = in.Next<std::uint16_t>() % 3000;
    CRecordingDC dc(CSize{width, height});
    CPen* pen = dc.GetCurrentPen();
    CBrush* brush = dc.GetCurrentBrush();
    CFont* font = dc.GetCurrentFont();

    CPlot plot(&dc, CRect{in.Next<std::int8_t>(), in.Next<std::int8_t>(), width, height});
    const auto flags = in.Next<std::uint8_t>();
    plot.m_bGrid = flags & 1;
    plot.m_bClipRegion = (flags >> 1) & 1;
    plot.m_bXEngineering = (flags >> 2) & 1;
    plot.m_bYEngineering = (flags >> 3) & 1;
    plot.m_bExpandToTicks = (flags >> 4) & 1;
    plot.SetFontScale(in.Next<std::uint8_t>() / 16.0);
    if (flags & 0x20) {
        plot.SetAxisTitles("x", "y");
    }

    // Up to four curves of up to 64 points, x and y interleaved.
    std::vector<std::vector<double>> curves;
    const int count = in.Next<std::uint8_t>() % 5;
    for (int k = 0; k < count; ++k) {
        const int style = in.Next<std::uint16_t>();
        const int points = in.Next<std::uint8_t>() % 65;
        auto& values = curves.emplace_back(2 * static_cast<std::size_t>(points) + 2);
        for (double& value : values) {
            value = in.Next<double>();
        }
        if (style & 0x4000) {
            plot.AddCurveUniformX(points, values[0], values[1], values.data() + 2, style, 0xFF0000,
                                  PVT_DOUBLE, 1, 2, nullptr, nullptr);
        } else {
            plot.AddCurve(points, values.data() + 2, values.data() + 3, style, 0xFF0000, PVT_DOUBLE,
                          PVT_DOUBLE, 2, 2, nullptr, nullptr);
        }
    }
    const int marks = in.Next<std::uint8_t>() % 4;
    for (int k = 0; k < marks; ++k) {
        plot.AddMarker(in.Next<double>(), in.Next<double>(), in.Next<std::uint8_t>(), 0xFF);
    }
    if (flags & 0x40) {
        plot.SetRange(in.Next<double>(), in.Next<double>(), in.Next<double>(), in.Next<double>());
    }
    plot.Draw();
    if (flags & 0x80) {
        plot.ZoomToPixelRect(in.Next<std::int16_t>(), in.Next<std::int16_t>(),
                             in.Next<std::int16_t>(), in.Next<std::int16_t>());
        plot.Draw();
    }
    if (dc.GetCurrentPen() != pen || dc.GetCurrentBrush() != brush || dc.GetCurrentFont() != font) {
        __builtin_trap();
    }
    return 0;
}
