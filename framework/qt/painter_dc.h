#pragma once
// The drawing surface on a QPainter: the screen, QImage (PNG) and
// QSvgGenerator (SVG). Keeps the conventions of CDC (framework/dc.h):
// - lines leave out their end point (flat caps on aliased cosmetic pens);
//   Rectangle and Ellipse leave out their right and bottom edges and accept
//   corners in either order;
// - lines and shapes are drawn without antialiasing, text with it; on an SVG
//   device lines stay paths and text stays text;
// - fonts: a positive lfHeight is the cell height in pixels: the pixel size
//   (QFont::setPixelSize) is that height, lowered where the face's ascent
//   plus descent would exceed it; a negative one is the pixel size itself;
//   0 is a cell of kDefaultCellHeight; the face "Swiss", or no face, is the platform's
//   sans-serif face (serif for FF_ROMAN, monospace for FF_MODERN); weight,
//   italic, underline and strike-out as given; the escapement turns the text
//   counter-clockwise around the top-left corner of its box;
// - text extents are the font's metrics: advance width and line height
//   (ascent + descent); text is placed with its ascent below the given y;
// - pen styles 0 to 5 are solid, dash, dot, dash-dot, dash-dot-dot, none;
//   width 0 draws as 1;
// - on a device with a pixel ratio other than 1 (a high-density screen, a
//   picture drawn at more than 96 dpi) or under a scaling transform (a
//   printer, a PDF), coordinates, shapes and text grow with the scale as the
//   painter maps them, and so do lines: a pen of width w (at least 1) is
//   w × scale device pixels wide, rounded to whole pixels, and is given in
//   units of the drawing, so that a recorded page (a print preview) scales
//   its lines with the rest;
// - colours are 0x00BBGGRR.

#include <QFont>
#include <QFontMetrics>
#include <QPen>

#include "framework/dc.h"

class QPainter;

class CPainterDC : public CDC {
public:
    static constexpr int kDefaultCellHeight = 16;

    // Draws with painter, whose device covers (0, 0) to size. The painter gets
    // the surface's initial state now; the surface never ends the painter.
    CPainterDC(QPainter& painter, CSize size);

protected:
    void OnStateChanged(State state) override;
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
    void DrawTextAt(int x, int y, const std::string& text);

    QPainter& m_painter;
    double m_scale;  // device pixels per unit of the drawing
    QPen m_pen;
    QFont m_font;
    QFontMetrics m_metrics;
};
