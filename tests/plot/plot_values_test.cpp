// The plot's tables and settings: element accessors, curve and mark limits,
// font scale, fixed range, zoom and the data-to-device mapping.

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/recording_dc.h"
#include "plot/plot.h"

namespace {

// Checks how CPlot stores curves, marks and ranges, and how it converts between data values and
// device units. Element reads, table limits, font scale and SetRange are tested without drawing.
// The conversions rest on a layout, so their tests first call Draw or hand over a mapping with
// SetMapping. Doubled serves as the transform passed to AddCurve, so that a transformed value
// differs from the raw one.
double Doubled(double value) {
    return 2 * value;
}

// Both plots have the same range, fixed.
void ExpectSameFixedRange(const CPlot& plot, const CPlot& expected) {
    // The comparisons are exact because both plots should reach their range by the same arithmetic
    // from the same pixels.
    EXPECT_EQ(plot.m_bFixedRange, 1);
    EXPECT_EQ(plot.m_dXMin, expected.m_dXMin);
    EXPECT_EQ(plot.m_dXMax, expected.m_dXMax);
    EXPECT_EQ(plot.m_dYMin, expected.m_dYMin);
    EXPECT_EQ(plot.m_dYMax, expected.m_dYMax);
}

class PlotValuesTest : public ::testing::Test {
protected:
    CRecordingDC dc;
    CPlot plot{&dc, CRect{0, 0, 800, 600}};
};

// The second elements are chosen so that a wrong signedness shows: 60000 read as signed 16 bits
// would be -5536, and 250 as a signed byte -6. The long codes read 32-bit elements and the long
// double code reads plain doubles, whatever size the compiler gives those types.
TEST_F(PlotValuesTest, EachTypeCodeReadsItsElementType) {
    const float f[] = {0, 1.5f};
    const double d[] = {0, -2.25};
    const std::int8_t c[] = {0, -5};
    const std::uint8_t uc[] = {0, 250};
    const std::int16_t s[] = {0, -30000};
    const std::uint16_t us[] = {0, 60000};
    const std::int32_t i[] = {0, -2000000000};
    const std::uint32_t ui[] = {0, 4000000000u};
    const struct {
        int type;
        const void* array;
        double second;
    } cases[] = {
        {PVT_FLOAT, f, 1.5},        {PVT_DOUBLE, d, -2.25},        {PVT_LONGDOUBLE, d, -2.25},
        {PVT_CHAR, c, -5},          {PVT_UCHAR, uc, 250},          {PVT_SHORT, s, -30000},
        {PVT_USHORT, us, 60000},    {PVT_INT, i, -2000000000},     {PVT_UINT, ui, 4000000000.0},
        {PVT_LONG, i, -2000000000}, {PVT_ULONG, ui, 4000000000.0},
    };
    for (const auto& test : cases) {
        CPlot p(&dc, CRect{0, 0, 800, 600});
        p.AddCurve(2, test.array, test.array, 0, 0, test.type, test.type, 1, 1, nullptr, nullptr);
        EXPECT_EQ(p.PointX(0, 1), test.second) << "type " << test.type;
        EXPECT_EQ(p.PointY(0, 1), test.second) << "type " << test.type;
    }
}

TEST_F(PlotValuesTest, UnknownCodeReadsUnsignedBytesAndIndexCodesReadNoArray) {
    const std::int16_t values[] = {-1, 7};  // bytes ff ff 07 00
    plot.AddCurve(2, values, values, 0, 0, 13, -1, 1, 1, nullptr, nullptr);
    // Index 1 is the high byte of -1, and index 2 below is the low byte of 7, as laid out on a
    // little-endian machine.
    EXPECT_EQ(plot.PointX(0, 1), 255.0);
    EXPECT_EQ(plot.PointY(0, 2), 7.0);

    // Null arrays are fine with codes 11 and 12, which compute the value from the index. The
    // unequal strides 2 and 3 tell the x result from the y result.
    plot.AddCurve(4, nullptr, nullptr, 0, 0, 11, 12, 2, 3, nullptr, nullptr);
    EXPECT_EQ(plot.PointX(1, 3), 6.0);  // dX0 0 + step 1 × stride 2 × 3
    EXPECT_EQ(plot.PointY(1, 3), 9.0);  // the strided index
}

TEST_F(PlotValuesTest, TransformsApplyExceptToUniformX) {
    const double y[] = {1, 2, 3, 4};
    plot.AddCurve(4, y, y, 0, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, &Doubled, &Doubled);
    EXPECT_EQ(plot.PointX(0, 2), 6.0);
    EXPECT_EQ(plot.PointY(0, 2), 6.0);

    // This is the second curve added, hence curve index 1 below. Had the transform been applied to
    // x, 8 would have become 16.
    plot.AddCurveUniformX(4, 5.0, 0.5, y, 0, 0, PVT_DOUBLE, 2, 1, &Doubled, nullptr);
    EXPECT_EQ(plot.PointX(1, 3), 8.0);  // 5 + 0.5 × 2 × 3, not transformed
    EXPECT_EQ(plot.PointY(1, 3), 4.0);
}

TEST_F(PlotValuesTest, TablesHoldTwentyCurvesAndTenMarks) {
    const double y[] = {1};
    for (int k = 0; k < 21; ++k) {
        // The colour carries the loop number, so the check of the last slot shows that the 21st
        // curve was dropped and did not overwrite the 20th.
        plot.AddCurve(1, y, y, PLS_LINES, static_cast<COLORREF>(k), PVT_DOUBLE, PVT_DOUBLE, 1, 1,
                      nullptr, nullptr);
    }
    EXPECT_EQ(plot.m_nCurves, 20);
    EXPECT_EQ(plot.m_curves[19].crColor, 19u);

    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(plot.AddMarker(k, k, PMS_BOX, 0), 0);
    }
    // A full table is reported by 1, success by 0. Data and pixel markers share the ten places, so
    // the pixel marker is refused too.
    EXPECT_EQ(plot.AddMarker(0, 0, PMS_BOX, 0), 1);
    EXPECT_EQ(plot.AddPixelMarker(0, 0, PMS_BOX, 0), 1);
    EXPECT_EQ(plot.m_nMarks, 10);
}

TEST_F(PlotValuesTest, FontScaleOnlyInsideOpenInterval) {
    // Both ends of the interval are rejected themselves, and a rejected value leaves the old scale
    // in place instead of being clamped.
    for (double rejected : {0.5, 500.0, 0.0, -3.0}) {
        plot.SetFontScale(rejected);
        EXPECT_EQ(plot.m_dFontScale, 1.0) << rejected;
    }
    plot.SetFontScale(0.51);
    EXPECT_EQ(plot.m_dFontScale, 0.51);
    plot.SetFontScale(499);
    EXPECT_EQ(plot.m_dFontScale, 499.0);
}

TEST_F(PlotValuesTest, SetRangeOrdersAndFixesOnlyNonEmptyRanges) {
    // The x ends are swapped into order, but the empty y range keeps the whole range from being
    // fixed although the values are stored.
    plot.SetRange(3, 1, 0, 0);
    EXPECT_EQ(plot.m_dXMin, 1.0);
    EXPECT_EQ(plot.m_dXMax, 3.0);
    EXPECT_EQ(plot.m_dYMin, 0.0);
    EXPECT_EQ(plot.m_dYMax, 0.0);
    EXPECT_EQ(plot.m_bFixedRange, 0);

    plot.SetRange(3, 1, 5, -5);
    EXPECT_EQ(plot.m_bFixedRange, 1);
    plot.SetRange(0, 0, 0, 0);  // degenerate: the flag stays
    EXPECT_EQ(plot.m_bFixedRange, 1);

    const double y[] = {1};
    plot.AddCurve(1, y, y, 0, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    EXPECT_EQ(plot.m_bFixedRange, 0);  // a later curve brings autoscaling back
}

TEST_F(PlotValuesTest, ZoomNeedsALayoutAndIgnoresTheDragDirection) {
    plot.ZoomToPixelRect(10, 10, 100, 100);
    EXPECT_EQ(plot.m_dXMax, 1.0);  // no layout yet: nothing happens
    EXPECT_EQ(plot.m_bFixedRange, 0);

    const double x[] = {0, 10};
    const double y[] = {0, 100};
    CPlot reversed(&dc, CRect{0, 0, 800, 600});
    // Both plots get the same curve and size, so equal pixels mean equal data values in the two.
    for (CPlot* p : {&plot, &reversed}) {
        p->AddCurve(2, x, y, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
        ASSERT_EQ(p->Draw(), 1);
    }
    // Read before the zoom, because the zoom overwrites the range limits these values are compared
    // with.
    const double left = plot.PixelToDataX(100);
    const double top = plot.PixelToDataY(50);
    plot.ZoomToPixelRect(100, 50, 300, 400);
    EXPECT_EQ(plot.m_bFixedRange, 1);
    EXPECT_EQ(plot.m_dXMin, left);
    // Device y grows downwards, so the upper pixel edge, 50, becomes the largest y value.
    EXPECT_EQ(plot.m_dYMax, top);
    EXPECT_LT(plot.m_dXMin, plot.m_dXMax);
    EXPECT_LT(plot.m_dYMin, plot.m_dYMax);

    reversed.ZoomToPixelRect(300, 400, 100, 50);
    ExpectSameFixedRange(reversed, plot);
}

TEST_F(PlotValuesTest, ARestoredMappingConvertsAndZoomsAsTheDrawnPlot) {
    const double x[] = {1, 5};
    const double y[] = {0.2, 0.7};
    plot.AddCurve(2, x, y, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    ASSERT_EQ(plot.Draw(), 1);
    const PlotMapping mapping = plot.Mapping();
    EXPECT_EQ(mapping.frame, plot.m_rcFrame);
    // The data area ends where the range's ends are drawn.
    EXPECT_EQ(mapping.DataArea(),
              (CRect{plot.DataToPixelX(plot.m_dXMin), plot.DataToPixelY(plot.m_dYMax),
                     plot.DataToPixelX(plot.m_dXMax), plot.DataToPixelY(plot.m_dYMin)}));

    // With no surface and no curves, this plot has only the mapping to convert and zoom with.
    CPlot restored;  // never drawn
    restored.SetMapping(mapping);
    EXPECT_EQ(restored.DataToPixelX(3.3), plot.DataToPixelX(3.3));
    EXPECT_EQ(restored.PixelToDataY(200), plot.PixelToDataY(200));
    restored.ZoomToPixelRect(150, 100, 400, 300);
    plot.ZoomToPixelRect(150, 100, 400, 300);
    ExpectSameFixedRange(restored, plot);
}

TEST_F(PlotValuesTest, PixelToDataOfDataToPixelLiesWithinOneUnitBelow) {
    const double x[] = {0, 7.3};
    const double y[] = {-2, 3};
    plot.AddCurve(2, x, y, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    ASSERT_EQ(plot.Draw(), 1);
    for (double value = plot.m_dXMin; value <= plot.m_dXMax; value += 0.037) {
        const double back = plot.PixelToDataX(plot.DataToPixelX(value));
        EXPECT_LE(back, value + 1e-9);
        // One device unit is 1 / m_dXScale in data terms. The way back may lose less than that,
        // and the 1e-9 above only absorbs rounding in the arithmetic.
        EXPECT_GT(back, value - 1 / plot.m_dXScale);
    }
    double xMin, yMin, xScale, yScale;
    int x0, y0;
    plot.GetMapping(&xMin, &yMin, &xScale, &yScale, &x0, &y0);
    EXPECT_EQ(plot.DataToPixelX(xMin), x0);
    EXPECT_EQ(plot.DataToPixelY(yMin), y0);
    EXPECT_GT(xScale, 0);
    EXPECT_GT(yScale, 0);
}

}  // namespace
