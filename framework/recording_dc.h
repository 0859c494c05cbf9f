#pragma once
// A drawing surface that draws nothing and logs every drawing call and every
// change of its settings as one line of text, so that tests and
// `wqdtool plot --ops` can pin a drawing to the device unit.
//
// Text metrics are fixed, so that layouts are the same on every machine:
// - the font height h is |lfHeight| of the selected font, or
//   kDefaultFontHeight (16) when lfHeight is 0 (the surface's default font);
// - every character (UTF-8 code point) is CharWidth(h) = round(h / 2) units
//   wide, halves rounded up: (h + 1) / 2;
// - GetTextExtent(text) = (characters × CharWidth(h), h), also for empty text
//   and whatever the escapement.
//
// Log lines (numbers in decimal, colours as 0x followed by six hex digits in
// the 0x00BBGGRR layout, texts in double quotes with \ " and newline escaped):
//   MoveTo x y
//   LineTo x y
//   Polyline n x0,y0 x1,y1 ...
//   Polygon n x0,y0 x1,y1 ...
//   Rectangle left top right bottom
//   Ellipse left top right bottom
//   TextOut x y "text"
//   DrawText left top right bottom FORMAT "text" at x y
//       FORMAT: DT_CENTER|DT_VCENTER|DT_SINGLELINE, the set flags joined by |,
//       DT_TOP when none is set; x y: where the text box's corner went
//   SelectObject pen STYLE width 0xBBGGRR      STYLE: solid dash dot dashdot
//                                              dashdotdot null, or style N
//   SelectObject brush 0xBBGGRR
//   SelectObject font height H escapement E weight W face "name"
//   SetBkMode TRANSPARENT|OPAQUE
//   SetBkColor 0xBBGGRR
//   SetTextColor 0xBBGGRR
//   SelectClipRgn left top right bottom        or: SelectClipRgn none
// Queries (GetTextExtent, GetClipBox) and failed calls are not logged.

#include <string>
#include <vector>

#include "framework/dc.h"

class CRecordingDC : public CDC {
public:
    static constexpr int kDefaultFontHeight = 16;

    // The surface covers (0, 0) to size: its clip box without a clip rectangle.
    explicit CRecordingDC(CSize size = {800, 600});

    // Height of a character cell of the font, in device units.
    static int FontHeight(const LOGFONT& font);
    // Width of every character in a font of that height.
    static int CharWidth(int fontHeight) { return (fontHeight + 1) / 2; }

    const std::vector<std::string>& Log() const { return m_log; }
    // The log, one line each, every line ended by a newline.
    std::string LogText() const;
    void ClearLog() { m_log.clear(); }

protected:
    void OnStateChanged(State state) override;
    void OnMoveTo(CPoint point) override;
    void DoLine(CPoint from, CPoint to) override;
    void DoPolyline(const CPoint* points, int count) override;
    void DoPolygon(const CPoint* points, int count) override;
    void DoRectangle(const CRect& rect) override;
    void DoEllipse(const CRect& rect) override;
    void DoTextOut(int x, int y, const std::string& text) override;
    void DoDrawText(const std::string& text, const CRect& rect, UINT format,
                    CPoint origin) override;
    CSize MeasureText(const std::string& text) const override;

private:
    void LogPoints(const char* name, const CPoint* points, int count);

    std::vector<std::string> m_log;
};
