#pragma once
// The drawing surface. CDC keeps what every surface shares (current position,
// selected pen, brush and font, colours, background mode, clip rectangle) and
// hands the drawing itself to an implementation: the recording surface
// (framework/recording_dc.h) for tests and wqdtool, the QPainter surface
// (framework/qt/painter_dc.h) for the screen, PNG and SVG.
//
// Conventions every implementation keeps:
// - device coordinates are integers, x to the right, y downwards;
// - a line includes its start point and excludes its end point;
// - Rectangle and Ellipse take a bounding box whose right and bottom edges are
//   excluded; they are outlined with the pen and filled with the brush, as is
//   Polygon (alternate filling);
// - Polyline and Polygon neither use nor move the current position;
// - TextOut places the top-left corner of the text box at (x, y); a font with
//   an escapement turns the text counter-clockwise around that point;
// - text is drawn in the text colour; in OPAQUE mode its box is first filled
//   with the background colour, in TRANSPARENT mode nothing is filled;
// - text is one line; its length in characters counts UTF-8 code points;
// - a new surface has a solid black pen of width 1, a white brush, the
//   surface's default font, OPAQUE mode, a white background colour, black
//   text and no clip rectangle.

#include <optional>
#include <string>
#include <string_view>

#include "framework/gdi.h"
#include "framework/types.h"

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawText formats. Text is one line; DT_VCENTER centres it vertically only
// together with DT_SINGLELINE, otherwise it is at the top.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;

// Number of characters (UTF-8 code points) in text.
int TextCharCount(std::string_view text);

class CDC {
public:
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Moves the current position; returns the previous one.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint point) { return MoveTo(point.x, point.y); }
    // A line from the current position to (x, y), which becomes the current position.
    bool LineTo(int x, int y);
    bool LineTo(CPoint point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const { return m_ptCurrent; }

    // Connected lines through count points; false (nothing drawn) below two points.
    bool Polyline(const CPoint* points, int count);
    // Closed filled shape through count points; false (nothing drawn) below two points.
    bool Polygon(const CPoint* points, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const CRect& rect) {
        return Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    }
    bool Ellipse(int left, int top, int right, int bottom);
    bool Ellipse(const CRect& rect) {
        return Ellipse(rect.left, rect.top, rect.right, rect.bottom);
    }

    bool TextOut(int x, int y, const std::string& text);
    // Places the text in rect by format (DT_CENTER, DT_VCENTER with
    // DT_SINGLELINE, else left and top) and draws it clipped to rect.
    // Returns the height of the text.
    int DrawText(const std::string& text, const CRect& rect, UINT format);
    // Width and height of the text in the selected font; the width is measured
    // along the text line whatever the escapement.
    CSize GetTextExtent(const std::string& text) const { return MeasureText(text); }

    // Each returns the object selected before, or nullptr (and nothing changes)
    // for nullptr or an object that was not created. The surface owns the
    // objects selected initially.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CPen* GetCurrentPen() const { return m_pPen; }
    CBrush* GetCurrentBrush() const { return m_pBrush; }
    CFont* GetCurrentFont() const { return m_pFont; }

    // TRANSPARENT or OPAQUE; returns the previous mode, or 0 (and nothing
    // changes) for any other value.
    int SetBkMode(int mode);
    int GetBkMode() const { return m_nBkMode; }
    // Both return the previous colour.
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_crBk; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_crText; }

    // The part of the surface that drawing can reach: the clip rectangle within
    // the surface's bounds, or the bounds without one. SIMPLEREGION, or
    // NULLREGION when nothing can be reached.
    int GetClipBox(CRect* rect) const;
    // Clips all drawing to the region's rectangle; nullptr removes clipping.
    // Returns the type of the new clip box, or RGN_ERROR (and nothing changes)
    // for a region that was not created.
    int SelectClipRgn(CRgn* region);

protected:
    // bounds: the rectangle the surface covers.
    explicit CDC(const CRect& bounds);

    enum class State { Pen, Brush, Font, BkMode, BkColor, TextColor, Clip };
    struct PenAttributes {
        int style = PS_SOLID;
        int width = 1;
        COLORREF color = 0;
    };

    // What the implementation draws with (copies taken when selected).
    const PenAttributes& Pen() const { return m_pen; }
    COLORREF BrushColor() const { return m_crBrush; }
    const LOGFONT& Font() const { return m_font; }
    const std::optional<CRect>& ClipRect() const { return m_clip; }
    const CRect& Bounds() const { return m_bounds; }

    // Called after a setting changed, also when set to the value it had.
    virtual void OnStateChanged(State state) = 0;
    // Called for MoveTo; nothing is drawn.
    virtual void OnMoveTo(CPoint point);
    virtual void DoLine(CPoint from, CPoint to) = 0;
    virtual void DoPolyline(const CPoint* points, int count) = 0;
    virtual void DoPolygon(const CPoint* points, int count) = 0;
    virtual void DoRectangle(const CRect& rect) = 0;
    virtual void DoEllipse(const CRect& rect) = 0;
    virtual void DoTextOut(int x, int y, const std::string& text) = 0;
    // origin: where DrawText placed the top-left corner of the text.
    virtual void DoDrawText(const std::string& text, const CRect& rect, UINT format,
                            CPoint origin) = 0;
    virtual CSize MeasureText(const std::string& text) const = 0;

private:
    CRect m_bounds;
    CPoint m_ptCurrent;
    CPen m_stockPen{PS_SOLID, 1, 0};
    CBrush m_stockBrush{0xFFFFFF};
    CFont m_stockFont;
    CPen* m_pPen = &m_stockPen;
    CBrush* m_pBrush = &m_stockBrush;
    CFont* m_pFont = &m_stockFont;
    PenAttributes m_pen;
    COLORREF m_crBrush = 0xFFFFFF;
    LOGFONT m_font;
    int m_nBkMode = OPAQUE;
    COLORREF m_crBk = 0xFFFFFF;
    COLORREF m_crText = 0;
    std::optional<CRect> m_clip;
};
