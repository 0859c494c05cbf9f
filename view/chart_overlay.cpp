/*
 * Draws outlines on top of a finished chart; the highlight and the rubber band differ only in the
 * rectangle and pen they pass to DrawOutline.
 */
#include "view/chart_overlay.h"

#include "framework/dc.h"
#include "framework/gdi.h"

namespace {

constexpr COLORREF kHighlightColour = 0x0000FF;  // red
constexpr int kHighlightPenWidth = 2;
constexpr int kHighlightHalfSize = 5;  // beyond the average's squares
constexpr COLORREF kRubberBandColour = 0x000000;

}  // namespace

void DrawOutline(CDC* pDC, const CRect& rect, int penStyle, int penWidth, COLORREF colour) {
    CPen pen(penStyle, penWidth, colour);
    CPen* previous = pDC->SelectObject(&pen);
    // Polyline does not close a figure, so the first corner is repeated as the fifth. It fills
    // nothing either, and the chart inside stays visible.
    const CPoint corners[] = {{rect.left, rect.top},
                              {rect.right, rect.top},
                              {rect.right, rect.bottom},
                              {rect.left, rect.bottom},
                              {rect.left, rect.top}};
    pDC->Polyline(corners, 5);
    // The local pen must leave the surface before it is destroyed on return.
    pDC->SelectObject(previous);
}

void DrawPointHighlight(CDC* pDC, CPoint point) {
    const int h = kHighlightHalfSize;
    DrawOutline(pDC, CRect{point.x - h, point.y - h, point.x + h, point.y + h}, PS_SOLID,
                kHighlightPenWidth, kHighlightColour);
}

void DrawRubberBand(CDC* pDC, const CRect& rect) {
    DrawOutline(pDC, rect, PS_DOT, 1, kRubberBandColour);
}
