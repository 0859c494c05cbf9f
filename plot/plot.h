#pragma once
// CPlot: a two-dimensional chart drawn on a drawing surface (CDC). A caller
// builds one on a surface and a rectangle, adds up to twenty curves read in
// place from its own arrays of any of eleven element types, optionally up to
// ten marks, axis titles, a fixed data range and appearance settings, and
// calls Draw. Draw chooses the range and round tick values, lays out frame,
// tick labels and titles inside the rectangle and draws marks and curves.
//
// Device coordinates are the surface's integer units (y downwards); data
// coordinates are doubles drawn with y upwards. Colours are 0x00BBGGRR.
//
// Robustness beyond the plain drawing rules:
// - tick walks that cannot move (a step too small to change the values it is
//   added to) or that run away end after a bounded number of steps, so every
//   call ends and the chart stays drawable;
// - device coordinates computed from data are truncated toward zero and held
//   within ±kDeviceLimit (not-a-number gives 0), so that far-off or invalid
//   data cannot overflow the surface's integers;
// - a curve with no points takes no part in the range and draws nothing; the
//   range starts from the first point of the first curve that has one;
// - a gap divisor (m_nXDivisor, m_nYDivisor) that is not positive gives no
//   gap between frame and data area.

#include <string>

#include "framework/dc.h"
#include "framework/types.h"
#include "plot/plot_ticks.h"

// Element type codes of a curve's x and y arrays. Codes 11 and 12 read no
// array: the value is the element index. Any other code reads unsigned bytes.
enum PlotValueType {
    PVT_FLOAT = 0,       // 4-byte IEEE float
    PVT_DOUBLE = 1,      // 8-byte IEEE double
    PVT_LONGDOUBLE = 2,  // read as an 8-byte IEEE double
    PVT_CHAR = 3,        // signed 8-bit
    PVT_UCHAR = 4,       // unsigned 8-bit
    PVT_SHORT = 5,       // signed 16-bit
    PVT_USHORT = 6,      // unsigned 16-bit
    PVT_INT = 7,         // signed 32-bit
    PVT_UINT = 8,        // unsigned 32-bit
    PVT_LONG = 9,        // signed 32-bit
    PVT_ULONG = 10,      // unsigned 32-bit
    PVT_INDEX = 11,      // the element index itself
};
constexpr int kPlotValueTypes = 13;  // codes 0 to 12 have their own table entry

// Curve style bits; several can be combined.
constexpr int PLS_CIRCLE = 0x0001;         // circle marker
constexpr int PLS_SQUARE = 0x0002;         // filled square marker
constexpr int PLS_DIAMOND = 0x0004;        // filled diamond marker
constexpr int PLS_CROSS = 0x0008;          // diagonal cross marker
constexpr int PLS_TRIANGLE_UP = 0x0010;    // filled triangle, apex on the point, base below
constexpr int PLS_TRIANGLE_DOWN = 0x0020;  // filled triangle, apex on the point, base above
constexpr int PLS_BARS = 0x0040;           // bar from the bottom of the range to each point
constexpr int PLS_AT_TOP = 0x0080;         // markers on the frame's top edge at the point's x
constexpr int PLS_AT_BOTTOM = 0x0100;      // markers on the frame's bottom edge
constexpr int PLS_DROPLINE = 0x0200;       // with AT_TOP/AT_BOTTOM: vertical line across the frame
constexpr int PLS_LINES = 0x8000;          // consecutive points joined by straight lines

// Mark style bits.
constexpr int PMS_VLINE = 1;  // vertical line across the frame at the mark's x
constexpr int PMS_HLINE = 2;  // horizontal line across the frame at the mark's y
constexpr int PMS_BOX = 4;    // square outline 3 device units to each side

constexpr int kPlotMaxCurves = 20;
constexpr int kPlotMaxMarks = 10;
// Device coordinates derived from data are held within ±this.
constexpr int kDeviceLimit = 1 << 27;

// Reads element index of an array as a double.
using PlotValueFn = double (*)(const void* array, int index);
// Transforms an element value.
using PlotTransformFn = double (*)(double value);
// Text of a tick label for a tick value (a value within a quarter step of zero
// comes as 0).
using PlotLabelFn = std::string (*)(double value);

struct PlotCurve {
    int nPoints = 0;
    const void* pX = nullptr;  // not owned; null for a uniform-x curve
    const void* pY = nullptr;  // not owned
    double dX0 = 0.0;          // x of point 0 of a uniform-x curve
    double dXStep = 1.0;       // x step of a uniform-x curve
    int nStyle = 0;            // PLS_* bits
    COLORREF crColor = 0;      // pen and fill colour
    int nPenWidth = 1;
    PlotValueFn pfnXValue = nullptr;
    PlotValueFn pfnYValue = nullptr;
    int nXStride = 1;  // element index = stride × point index
    int nYStride = 1;
    PlotTransformFn pfnXTransform = nullptr;
    PlotTransformFn pfnYTransform = nullptr;
    int nPenStyle = PS_SOLID;  // PS_* style of the pen
};

// The mapping between data and device coordinates that a drawing laid out,
// with its range and frame: what a caller keeps to read pointer positions or
// to zoom once the plot that drew is gone (CPlot::SetMapping restores it).
struct PlotMapping {
    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
    double xScale = 0.0;  // device units per data unit
    double yScale = 0.0;
    int x0 = 0;  // device x of xMin: the data area's left edge
    int y0 = 0;  // device y of yMin: the data area's bottom edge
    CRect frame;

    // The data area: x0 to the device x of xMax, the device y of yMax to y0.
    CRect DataArea() const;
};

struct PlotMark {
    int bPixel = 0;  // dX, dY are still device coordinates
    double dX = 0.0;
    double dY = 0.0;
    int nStyle = 0;  // PMS_* bits
    COLORREF crColor = 0;
};

// SI prefixes for the powers of a thousand from 10^-24 to 10^24, index
// (exponent + 24) / 3; micro is the UTF-8 micro sign.
extern const char* const g_szEngineeringPrefix[17];

// Writes value with an SI prefix into out. digits 0: "%g" form of the
// mantissa; digits > 0: that many significant digits. forceExponent: an
// exponent ("1.5e3") instead of a prefix. asciiMicro: "u" instead of the
// micro sign. Exponents beyond ±24 are written as exponents.
void FormatEngineering(std::string& out, double value, int digits, int forceExponent,
                       int asciiMicro);

// Draws the marker shapes whose bits are set in style at device point (x, y),
// in the order circle, square, diamond, cross, triangle up, triangle down,
// with the selected pen and brush. Sizes are in multiples of unit (a plot
// passes its m_nMarkUnit).
void DrawMarker(CDC* pDC, int x, int y, int style, int unit);

class PlotColourPair;

// Identity transform, used where a curve has none.
double PlotIdentity(double value);

class CPlot {
public:
    using CrossFn = int (CPlot::*)(double c);

    // A plot that still needs Init.
    CPlot() { FillValueTable(); }
    CPlot(CDC* pDC, const CRect& rect);
    CPlot(const CPlot&) = delete;
    CPlot& operator=(const CPlot&) = delete;

    // Targets a surface and rectangle, fills the accessor table and sets the defaults.
    void Init(CDC* pDC, const CRect& rect);
    void SetDefaults();
    void SetColors(COLORREF foreground, COLORREF spare, COLORREF background);
    // Taken only when 0.5 < scale < 500.
    void SetFontScale(double scale);

    // Ignored when the table is full. Clears m_bFixedRange. The arrays are read
    // in place when drawing: they must outlive Draw. Null transforms are the identity.
    void AddCurve(int n, const void* x, const void* y, int style, COLORREF color, int xType,
                  int yType, int xStride, int yStride, PlotTransformFn xTransform,
                  PlotTransformFn yTransform);
    // Point j lies at x0 + xStep × xStride × j; the x transform is not applied.
    void AddCurveUniformX(int n, double x0, double xStep, const void* y, int style, COLORREF color,
                          int yType, int xStride, int yStride, PlotTransformFn xTransform,
                          PlotTransformFn yTransform);
    // 0 when added, 1 when the mark table is full.
    int AddMarker(double x, double y, int style, COLORREF color);
    // As AddMarker, at a device point; Draw converts it with its layout.
    int AddPixelMarker(int x, int y, int style, COLORREF color);

    // Stores the range in order; fixes it (no autoscale) when both are non-empty.
    void SetRange(double x1, double x2, double y1, double y2);
    // Sets the range to a device rectangle of the last layout; nothing before one.
    void ZoomToPixelRect(int left, int top, int right, int bottom);
    void SetAxisTitles(const std::string& xTitle, const std::string& yTitle);
    void GetMapping(double* xMin, double* yMin, double* xScale, double* yScale, int* x0,
                    int* y0) const;
    // The range, mapping and frame of the last layout.
    PlotMapping Mapping() const;
    // Takes the range, mapping and frame of a drawing, so that the pixel
    // conversions and ZoomToPixelRect work as they did on the plot that drew.
    void SetMapping(const PlotMapping& mapping);

    // 1 when drawn; 0 without curves or when the layout found too little room.
    int Draw();
    // Creates font as the font of the tick labels at the scale of the last
    // Draw, for text that goes with the chart (a legend); returns &font.
    CFont* CreateLabelFont(CFont& font) const;
    // Lays out and draws frame, ticks, labels and titles and sets the mapping;
    // 0 when the data area would be under 10 units wide or high.
    int DrawAxes();
    // Chooses round ticks for one axis ('x' or 'y'), widens *pMin/*pMax to
    // them when m_bExpandToTicks is set, and returns the size of the axis's
    // label band (width for 'y', height for 'x') in the selected font.
    int ChooseTicks(char axis, int minIntervals, double* pMin, double* pMax, double* pFirst,
                    double* pLast, double* pStep);
    // Non-zero when something of the segment from the previous to the current
    // point is to be drawn; may move the current position and m_ptCur.
    int ClipSegment(int lines);

    // Crossings of the current segment with a boundary x = c or y = c.
    int IntersectNone(double c);
    int IntersectFlatX(double c);
    int IntersectSteepY(double c);
    int IntersectX(double c);
    int IntersectY(double c);

    double PointX(int i, int j) const;
    double PointY(int i, int j) const;
    int DataToPixelX(double x) const;
    int DataToPixelY(double y) const;
    double PixelToDataX(int px) const;
    double PixelToDataY(int py) const;

    // The state, in the order of the plot's description.
    CDC* m_pDC = nullptr;
    CRect m_rect;
    double m_dDrawScale = 1.0;
    // m_dDrawScale truncated, set by each Draw: the unit of the marker shapes
    // and of the frame's top inset.
    int m_nMarkUnit = 0;
    double m_dFontScale = 1.0;
    std::string m_strXTitle;
    std::string m_strYTitle;
    int m_nXDivisor = 40;
    int m_nYDivisor = 40;
    int m_nCurves = 0;
    int m_nMarks = 0;
    PlotCurve m_curves[kPlotMaxCurves];
    PlotMark m_marks[kPlotMaxMarks];
    int m_bGrid = 0;
    int m_nGridStyle = PS_DOT;
    COLORREF m_crGrid = 0xC0C0C0;
    int m_bXEngineering = 0;
    int m_bYEngineering = 0;
    int m_bFixedRange = 0;
    int m_bExpandToTicks = 1;
    CrossFn m_pfnCrossX = &CPlot::IntersectNone;
    CrossFn m_pfnCrossY = &CPlot::IntersectNone;
    PlotValueFn m_pfnValue[kPlotValueTypes] = {};
    double m_dXMin = 0.0;
    double m_dXMax = 1.0;
    double m_dYMin = 0.0;
    double m_dYMax = 1.0;
    double m_dXScale = 0.0;
    double m_dYScale = 0.0;
    CPoint m_ptCur;
    int m_nX0 = 0;
    int m_nY0 = 0;
    double m_dX1 = 0.0;
    double m_dY1 = 0.0;
    double m_dXc = 0.0;
    double m_dYc = 0.0;
    double m_dSlope = 0.0;  // dy / dx of the last segment that was neither flat nor steep
    double m_dX2 = 0.0;
    double m_dY2 = 0.0;
    int m_bPrevInside = 0;
    int m_bInside = 0;
    CRect m_rcFrame;
    COLORREF m_crText = 0;
    COLORREF m_crSpare = 0xFFFFFF;
    COLORREF m_crBack = 0xFFFFFF;
    int m_bClipRegion = 0;
    // Beyond the plot's description, for axes that are not plain numbers:
    // the smallest x tick step (0: no bound; 1 on a log10 axis keeps the
    // ticks on whole decades), and the text of the x tick labels (null: "%g",
    // or the engineering form with m_bXEngineering).
    double m_dXMinStep = 0.0;
    PlotLabelFn m_pfnXLabel = nullptr;
    // Beyond the plot's description, for a zoomed chart: an axis whose fixed
    // range is shown exactly as given, its ticks inside it, whatever
    // m_bExpandToTicks says for the other axis.
    int m_bXExact = 0;
    int m_bYExact = 0;

    // Sets the range to that of the curves' points, as Draw does without a
    // fixed range; nothing changes when no curve has a point.
    void AutoscaleRange();

private:
    void FillValueTable();
    PlotValueFn ValueFn(int type) const;
    void AddCurveRecord(const PlotCurve& curve);
    int AddMarkRecord(const PlotMark& mark);
    bool IsUniformX(const PlotCurve& curve) const;
    bool Inside(double x, double y) const;
    CPoint DataToPixel(double x, double y) const { return {DataToPixelX(x), DataToPixelY(y)}; }
    // The label of tick t: by label when it is given, else "%g" or engineering.
    std::string TickLabel(double t, double step, int engineering,
                          PlotLabelFn label = nullptr) const;
    // Width ('y') or height ('x') of an axis's tick label band in the selected font.
    int LabelBand(char axis, const PlotTicks& ticks) const;
    // Frame, ticks and labels of a layout whose mapping is set; work is the
    // plot rectangle less the title strips.
    void DrawFrameAndTicks(const CRect& work, const PlotTicks& x, const PlotTicks& y);
    void DrawTitles(const CRect& work, int titleHeight);
    // The first curve that has a point, or m_nCurves when none has.
    int FirstCurveWithPoint() const;
    // Widens the range to take in the points of curve i.
    void WidenRangeToCurve(int i);
    void DrawMarks(PlotColourPair& colours);
    void DrawCurve(int i, PlotColourPair& colours);
    void DrawCurvePoint(const PlotCurve& curve, int halfWidth, int base, bool lines);
    // A bar from the baseline to m_ptCur.
    void DrawBar(int halfWidth, int base);
    // The point m_ptCur of a curve of style, clipped against the fixed range.
    void DrawClippedPoint(int style, bool lines);
    // The markers of style on the frame's top and bottom edges at x, as its bits ask.
    void DrawAtEdges(int x, int style);
    // A vertical line across the frame at x.
    void DrawDropLine(int x);
    // Chooses the crossing functions (and the slope) for a segment of extent
    // dx, dy; false for a segment of no length.
    bool ChooseCrossings(double dx, double dy);
    // The crossings of a segment with an end outside the range: moves the
    // current position or m_ptCur to them; 1 when a part is to be drawn.
    int ClipAtBoundaries();
};
