#pragma once
// What charts of several curves share: colours that stay apart from each
// other on white, a legend naming the curves in their colours, and the
// surface's text settings kept while a chart and its legend change them.

#include <array>
#include <string>
#include <vector>

#include "framework/types.h"

class CDC;
class CPlot;

// Ten colours that stay apart from each other on white (0x00BBGGRR).
inline constexpr std::array<COLORREF, 10> kChartCurveColours = {
    0xB4771F, 0x0E7FFF, 0x2CA02C, 0x2827D6, 0xBD6794,
    0x4B568C, 0xC277E3, 0x7F7F7F, 0x22BDBC, 0xCFBE17,
};
// The width of the curves' lines, in the legend too.
inline constexpr int kChartCurvePenWidth = 2;

struct LegendEntry {
    std::string text;
    COLORREF colour;
};

// A framed box at the top right of the data area the plot drew: a short line
// in each curve's colour and its text, one entry a line.
void DrawLegend(CDC* pDC, const CPlot& plot, const std::vector<LegendEntry>& entries);

// The surface's background mode and colours, which a chart and its legend
// change, put back when this object goes.
class KeptTextSettings {
public:
    explicit KeptTextSettings(CDC* pDC);
    ~KeptTextSettings();
    KeptTextSettings(const KeptTextSettings&) = delete;
    KeptTextSettings& operator=(const KeptTextSettings&) = delete;

private:
    CDC* m_dc;
    int m_mode;
    COLORREF m_back;
    COLORREF m_text;
};
