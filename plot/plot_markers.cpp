// Marker shapes, in multiples of a unit around a device point.

#include "plot/plot.h"

namespace {

// Sizes of the shapes, in units: how far they reach from the point.
constexpr int kCircleRadius = 2;
constexpr int kSquareHalfSize = 1;
constexpr int kDiamondRadius = 3;
constexpr int kCrossHalfSize = 2;
constexpr int kTriangleHeight = 9;
constexpr int kTriangleHalfBase = 3;

}  // namespace

void DrawMarker(CDC* pDC, int x, int y, int style, int unit) {
    if (style & PLS_CIRCLE) {
        const int r = kCircleRadius * unit;
        pDC->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
    }
    if (style & PLS_SQUARE) {
        const int h = kSquareHalfSize * unit;
        pDC->Rectangle(x - h, y - h, x + h + 1, y + h + 1);
    }
    if (style & PLS_DIAMOND) {
        const int r = kDiamondRadius * unit;
        const CPoint diamond[] = {{x - r, y}, {x, y + r}, {x + r, y}, {x, y - r}};
        pDC->Polygon(diamond, 4);
        pDC->MoveTo(x, y);
    }
    if (style & PLS_CROSS) {
        const int h = kCrossHalfSize * unit;
        pDC->MoveTo(x - h, y - h);
        pDC->LineTo(x + h + 1, y + h + 1);
        pDC->MoveTo(x - h, y + h);
        pDC->LineTo(x + h + 1, y - h - 1);
    }
    // Triangles have their apex on the point.
    const int height = kTriangleHeight * unit;
    const int halfBase = kTriangleHalfBase * unit;
    if (style & PLS_TRIANGLE_UP) {
        const CPoint triangle[] = {{x + halfBase, y + height}, {x, y}, {x - halfBase, y + height}};
        pDC->Polygon(triangle, 3);
        pDC->MoveTo(x, y);
    }
    if (style & PLS_TRIANGLE_DOWN) {
        const CPoint triangle[] = {{x + halfBase, y - height}, {x, y}, {x - halfBase, y - height}};
        pDC->Polygon(triangle, 3);
        pDC->MoveTo(x, y);
    }
}
