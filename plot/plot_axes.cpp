// Layout of frame, data area, tick labels and titles inside the plot
// rectangle, the data-to-device mapping, and the drawing of frame, ticks,
// labels and titles. All divisions of device values are integer divisions
// toward zero; tick positions are rounded, curve points truncated.

#include <algorithm>

#include "plot/plot.h"
#include "plot/plot_internal.h"
#include "plot/plot_number.h"

namespace {

constexpr int kLabelHeight = 12;  // tick labels, before scaling
constexpr int kTitleHeight = 15;  // axis titles, before scaling
constexpr int kMinDataArea = 10;  // smallest data area width and height
// Both axes get at least this many tick intervals.
constexpr int kMinTickIntervals = 3;
// The frame's top edge lies this many mark units below the plot rectangle's top.
constexpr int kFrameTopInsetUnits = 9;
// The frame's bottom edge reaches this far down into the x label band.
constexpr int kXBandOverlap = 6;
// x labels start a line height divided by this below the frame.
constexpr int kXLabelGapDivisor = 6;
// Ticks are 1/kTickLengthDivisor of the plot rectangle's width long, at least kMinTickLength.
constexpr int kTickLengthDivisor = 100;
constexpr int kMinTickLength = 3;
// The tick loops draw while t < last + step / kTickLoopSlack, so that a last
// tick a little beyond last through rounding is still drawn.
constexpr double kTickLoopSlack = 3;
// An empty range around a value farther than this from zero becomes
// kEmptyRangeLow to kEmptyRangeHigh times the value; one around zero -1 to 1.
constexpr double kZeroLimit = 1e-100;
constexpr double kEmptyRangeLow = 0.9;
constexpr double kEmptyRangeHigh = 1.1;

CFont* CreateAxisFont(CFont& font, int height, int escapement) {
    LOGFONT logFont;
    logFont.lfHeight = height;
    logFont.lfWidth = 0;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = 0;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = ANSI_CHARSET;
    logFont.lfOutPrecision = OUT_STROKE_PRECIS;
    logFont.lfClipPrecision = CLIP_STROKE_PRECIS;
    logFont.lfQuality = DRAFT_QUALITY;
    logFont.lfPitchAndFamily = FF_SWISS | DEFAULT_PITCH;
    logFont.lfFaceName = "Swiss";
    font.CreateFontIndirect(&logFont);
    return &font;
}

// A range of one value becomes ±10 % around it, or -1 to 1 around zero.
void WidenEmptyRange(double& min, double& max) {
    if (max != min) {
        return;
    }
    const double v = min;
    if (v > kZeroLimit) {
        min = kEmptyRangeLow * v;
        max = kEmptyRangeHigh * v;
    } else if (v < -kZeroLimit) {
        min = kEmptyRangeHigh * v;
        max = kEmptyRangeLow * v;
    } else {
        min = -1.0;
        max = 1.0;
    }
}

// Gap between frame and data area; none for a divisor that is not positive.
int Gap(int extent, int divisor) {
    return divisor > 0 ? extent / divisor : 0;
}

}  // namespace

CFont* CPlot::CreateLabelFont(CFont& font) const {
    return CreateAxisFont(font, TruncToDevice(kLabelHeight * m_dDrawScale + 0.5), 0);
}

int CPlot::DrawAxes() {
    CDC* dc = m_pDC;
    const int titleHeight = TruncToDevice(kTitleHeight * m_dDrawScale + 0.5);
    CRect work = m_rect;
    {
        CFont labelFont;
        ScopedSelection<CFont> selected(dc, *CreateLabelFont(labelFont));

        WidenEmptyRange(m_dXMin, m_dXMax);
        WidenEmptyRange(m_dYMin, m_dYMax);

        if (!m_strXTitle.empty()) {
            work.bottom -= titleHeight;
        }
        if (!m_strYTitle.empty()) {
            work.left += titleHeight;
        }

        PlotTicks x, y;
        CRect frame;
        frame.left = work.left + ChooseTicks('y', kMinTickIntervals, &m_dYMin, &m_dYMax, &y.first,
                                             &y.last, &y.step);
        frame.bottom =
            work.bottom -
            ChooseTicks('x', kMinTickIntervals, &m_dXMin, &m_dXMax, &x.first, &x.last, &x.step) +
            kXBandOverlap;
        frame.top = work.top + kFrameTopInsetUnits * m_nMarkUnit;
        frame.right = work.right;

        const int gx = Gap(m_rect.right - m_rect.left, m_nXDivisor);
        const int gy = Gap(m_rect.bottom - m_rect.top, m_nYDivisor);
        CRect data{frame.left + gx, frame.top + gy, frame.right - gx, frame.bottom - gy};

        // Narrow the data area so that the last x label, centred under its
        // tick, ends inside the plot rectangle.
        const std::string lastLabel =
            m_pfnXLabel != nullptr ? TickLabel(x.last, x.step, 0, m_pfnXLabel) : FormatG(x.last);
        const int lastLabelWidth = dc->GetTextExtent(lastLabel).cx;
        const int lastTick = TruncToDevice(
            (x.last - m_dXMin) * (data.right - data.left) / (m_dXMax - m_dXMin) + 0.5);
        const int over = m_rect.right - lastTick - data.left - lastLabelWidth / 2 - 1;
        if (over < 0) {
            data.right += over;
        }

        if (data.right - data.left < kMinDataArea || data.bottom - data.top < kMinDataArea) {
            return 0;
        }

        m_dXScale = (data.right - data.left) / (m_dXMax - m_dXMin);
        m_dYScale = (data.bottom - data.top) / (m_dYMax - m_dYMin);
        m_nX0 = data.left;
        m_nY0 = data.bottom;
        m_rcFrame = frame;
        DrawFrameAndTicks(work, x, y);
    }
    DrawTitles(work, titleHeight);
    return 1;
}

void CPlot::DrawFrameAndTicks(const CRect& work, const PlotTicks& x, const PlotTicks& y) {
    CDC* dc = m_pDC;
    const CRect& frame = m_rcFrame;
    dc->MoveTo(frame.left, frame.top);
    dc->LineTo(frame.left, frame.bottom);
    dc->LineTo(frame.right, frame.bottom);
    dc->LineTo(frame.right, frame.top);
    dc->LineTo(frame.left, frame.top);

    // Ticks are black, or grid lines across the whole frame in the grid's style.
    CPen tickPen;
    if (m_bGrid != 0) {
        tickPen.CreatePen(m_nGridStyle, 1, m_crGrid);
    } else {
        tickPen.CreatePen(PS_SOLID, 1, 0);
    }
    ScopedSelection<CPen> selected(dc, tickPen);

    const int length = std::max((m_rect.right - m_rect.left) / kTickLengthDivisor, kMinTickLength);
    const int xLength = m_bGrid != 0 ? frame.bottom - frame.top : length;
    const int yLength = m_bGrid != 0 ? frame.right - frame.left : length;
    const CSize digit = dc->GetTextExtent("8");
    ForEachTick(x.first, x.last + x.step / kTickLoopSlack, x.step, true, [&](double t) {
        const int px = TruncToDevice(m_nX0 + (t - m_dXMin) * m_dXScale + 0.5);
        dc->MoveTo(px, frame.top);
        dc->LineTo(px, frame.top + xLength);
        dc->MoveTo(px, frame.bottom - 1);
        dc->LineTo(px, frame.bottom - 1 - xLength);
        const std::string label = TickLabel(t, x.step, m_bXEngineering, m_pfnXLabel);
        dc->TextOut(px - TextCharCount(label) * digit.cx / 2,
                    frame.bottom + digit.cy / kXLabelGapDivisor, label);
    });
    ForEachTick(y.first, y.last + y.step / kTickLoopSlack, y.step, true, [&](double t) {
        const int py = TruncToDevice(m_nY0 - (t - m_dYMin) * m_dYScale + 0.5);
        dc->MoveTo(frame.left, py);
        dc->LineTo(frame.left + yLength, py);
        dc->MoveTo(frame.right - 1, py);
        dc->LineTo(frame.right - 1 - yLength, py);
        const std::string label = TickLabel(t, y.step, m_bYEngineering);
        // Centred in the band between the working rectangle's left edge and the frame.
        dc->TextOut((frame.left + work.left - TextCharCount(label) * digit.cx) / 2,
                    py - digit.cy / 2, label);
    });
}

void CPlot::DrawTitles(const CRect& work, int titleHeight) {
    CDC* dc = m_pDC;
    if (!m_strXTitle.empty()) {
        CFont font;
        ScopedSelection<CFont> selected(dc, *CreateAxisFont(font, titleHeight, 0));
        dc->DrawText(m_strXTitle, CRect{m_rcFrame.left, work.bottom, m_rect.right, m_rect.bottom},
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (!m_strYTitle.empty()) {
        // Reads upwards, centred between the working rectangle's top and bottom.
        CFont font;
        ScopedSelection<CFont> selected(dc, *CreateAxisFont(font, titleHeight, 900));
        const int width = dc->GetTextExtent(m_strYTitle).cx;
        dc->TextOut(m_rect.left, (width + work.bottom + work.top) / 2, m_strYTitle);
    }
}
