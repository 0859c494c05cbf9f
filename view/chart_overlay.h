#pragma once
// What a measurement window draws over its chart while the pointer works on
// it: the highlight of the point the readout shows and the rubber band of a
// zoom being dragged. They leave the surface's pen and brush as they were.

#include "framework/types.h"

class CDC;

// A red square outline around the device point.
void DrawPointHighlight(CDC* pDC, CPoint point);
// A dotted outline of rect.
void DrawRubberBand(CDC* pDC, const CRect& rect);
// An outline of rect with a pen of that style, width and colour.
void DrawOutline(CDC* pDC, const CRect& rect, int penStyle, int penWidth, COLORREF colour);
