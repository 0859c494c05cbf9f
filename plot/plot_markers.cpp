// Marker shapes, in units of g_nMarkUnit around a device point.

#include "plot/plot.h"

void DrawMarker(CDC* pDC, int x, int y, int style) {
    const int u = g_nMarkUnit;
    if (style & PLS_CIRCLE) {
        pDC->Ellipse(x - 2 * u, y - 2 * u, x + 2 * u + 1, y + 2 * u + 1);
    }
    if (style & PLS_SQUARE) {
        pDC->Rectangle(x - u, y - u, x + u + 1, y + u + 1);
    }
    if (style & PLS_DIAMOND) {
        const CPoint diamond[] = {{x - 3 * u, y}, {x, y + 3 * u}, {x + 3 * u, y}, {x, y - 3 * u}};
        pDC->Polygon(diamond, 4);
        pDC->MoveTo(x, y);
    }
    if (style & PLS_CROSS) {
        pDC->MoveTo(x - 2 * u, y - 2 * u);
        pDC->LineTo(x + 2 * u + 1, y + 2 * u + 1);
        pDC->MoveTo(x - 2 * u, y + 2 * u);
        pDC->LineTo(x + 2 * u + 1, y - 2 * u - 1);
    }
    if (style & PLS_TRIANGLE_UP) {
        const CPoint triangle[] = {{x + 3 * u, y + 9 * u}, {x, y}, {x - 3 * u, y + 9 * u}};
        pDC->Polygon(triangle, 3);
        pDC->MoveTo(x, y);
    }
    if (style & PLS_TRIANGLE_DOWN) {
        const CPoint triangle[] = {{x + 3 * u, y - 9 * u}, {x, y}, {x - 3 * u, y - 9 * u}};
        pDC->Polygon(triangle, 3);
        pDC->MoveTo(x, y);
    }
}
