// Layout of frame, ticks, labels and titles, pinned to the device unit with
// the recording surface's metrics (characters half as wide as the font is high).

#include <gtest/gtest.h>

#include "framework/recording_dc.h"
#include "plot/plot.h"
#include "tests/support/drawing_log.h"

namespace {

const double kX[] = {0, 1};
const double kY[] = {0, 1};

class PlotLayoutTest : public ::testing::Test {
protected:
    void AddUnitCurve(CPlot& p) {
        p.AddCurve(2, kX, kY, PLS_LINES, 0xFF0000, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    }

    CRecordingDC dc;
    CPlot plot{&dc, CRect{0, 0, 800, 600}};
};

// 800 units wide: scale 1.16, mark unit 1, labels 14 high (7 wide), titles 17,
// gaps 20 and 15, tick length 8, frame top 9 below the rectangle.
TEST_F(PlotLayoutTest, EightHundredUnitsWithoutTitles) {
    AddUnitCurve(plot);
    ASSERT_EQ(plot.Draw(), 1);
    EXPECT_DOUBLE_EQ(plot.m_dDrawScale, 1.16);
    EXPECT_EQ(plot.m_nMarkUnit, 1);

    // y band: "0.2" = 3 × 7 + 4 = 25; x band 14 + 4 = 18.
    EXPECT_EQ(plot.m_rcFrame, (CRect{25, 9, 800, 600 - 18 + 6}));
    double xMin, yMin, xScale, yScale;
    int x0, y0;
    plot.GetMapping(&xMin, &yMin, &xScale, &yScale, &x0, &y0);
    EXPECT_EQ(x0, 25 + 20);
    EXPECT_EQ(y0, 588 - 15);
    EXPECT_DOUBLE_EQ(xScale, 780 - 45);
    EXPECT_DOUBLE_EQ(yScale, 573 - 24);

    const std::vector<std::string> expected = {
        "SetBkColor 0xFFFFFF",
        "SetTextColor 0x000000",
        "SelectObject pen solid 1 0x000000",
        "SelectObject brush 0xFFFFFF",
        "SetBkMode TRANSPARENT",
        "SelectObject font height 14 escapement 0 weight 400 face \"Swiss\"",
        "MoveTo 25 9",
        "LineTo 25 588",
        "LineTo 800 588",
        "LineTo 800 9",
        "LineTo 25 9",
        "SelectObject pen solid 1 0x000000",
        // x tick 0 at 45: top and bottom ticks 8 long, label centred below.
        "MoveTo 45 9",
        "LineTo 45 17",
        "MoveTo 45 587",
        "LineTo 45 579",
        "TextOut 42 590 \"0\"",
        // x tick 0.2 at 45 + 147.
        "MoveTo 192 9",
        "LineTo 192 17",
        "MoveTo 192 587",
        "LineTo 192 579",
        "TextOut 182 590 \"0.2\"",
    };
    ASSERT_GE(dc.Log().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(dc.Log().begin(), dc.Log().begin() + expected.size()),
              expected);

    // y tick 0.2: 573 - 109.8 rounds to 463; label centred in the 25-unit band.
    const auto y = LinesAfter(dc, "TextOut 9 566 \"0\"");
    const std::vector<std::string> tick02 = {"MoveTo 25 463", "LineTo 33 463", "MoveTo 799 463",
                                             "LineTo 791 463", "TextOut 2 456 \"0.2\""};
    ASSERT_GE(y.size(), tick02.size());
    EXPECT_EQ(std::vector<std::string>(y.begin(), y.begin() + tick02.size()), tick02);
}

TEST_F(PlotLayoutTest, TitlesTakeStripsAndReadAsPlaced) {
    AddUnitCurve(plot);
    plot.SetAxisTitles("log time/us", "Amplitude");
    ASSERT_EQ(plot.Draw(), 1);
    // Strips of 17: the frame starts after the y title and label band.
    EXPECT_EQ(plot.m_rcFrame, (CRect{17 + 25, 9, 800, 583 - 18 + 6}));
    const auto& log = dc.Log();
    EXPECT_TRUE(
        Contains(log, "SelectObject font height 17 escapement 0 weight 400 face \"Swiss\""));
    // 11 characters 9 wide, centred in (42, 583)-(800, 600).
    EXPECT_TRUE(Contains(log,
                         "DrawText 42 583 800 600 DT_CENTER|DT_VCENTER|DT_SINGLELINE "
                         "\"log time/us\" at 371 583"));
    EXPECT_TRUE(
        Contains(log, "SelectObject font height 17 escapement 900 weight 400 face \"Swiss\""));
    // Upward text of 81 units centred between 0 and 583: its foot at (81 + 583) / 2.
    EXPECT_TRUE(Contains(log, "TextOut 0 332 \"Amplitude\""));
    // The surface gets its own font back.
    EXPECT_EQ(dc.GetCurrentFont()->GetLogFont().lfHeight, 0);
}

TEST_F(PlotLayoutTest, LastLabelOverhangNarrowsTheDataArea) {
    // Range 0..100000: the last label "100000" (42 wide) sits at the data
    // area's right end; its right half would pass the rectangle's edge.
    const double x[] = {0, 100000};
    plot.AddCurve(2, x, kY, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    plot.m_nXDivisor = 1000;  // gap 0: the data area would reach the right edge
    ASSERT_EQ(plot.Draw(), 1);
    // D.left = 25; p = 775; over = 800 - 775 - 25 - 21 - 1 = -22.
    EXPECT_DOUBLE_EQ(plot.m_dXScale, (775 - 22) / 100000.0);
}

TEST_F(PlotLayoutTest, DivisorsThatAreNotPositiveLeaveNoGap) {
    AddUnitCurve(plot);
    plot.m_nXDivisor = 0;
    plot.m_nYDivisor = -3;
    ASSERT_EQ(plot.Draw(), 1);
    EXPECT_EQ(plot.m_nX0, plot.m_rcFrame.left);
    EXPECT_EQ(plot.m_nY0, plot.m_rcFrame.bottom);
}

TEST_F(PlotLayoutTest, EmptyRangesAreWidenedBeforeTicks) {
    const struct {
        double value;
        double min, max;
    } cases[] = {{5, 4.5, 5.5}, {0, -1, 1}, {-2, -2.2, -1.8}, {1e-101, -1, 1}};
    for (const auto& test : cases) {
        const double same[] = {test.value, test.value};
        CPlot p(&dc, CRect{0, 0, 800, 600});
        p.AddCurve(2, same, same, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
        ASSERT_EQ(p.Draw(), 1) << test.value;
        // The ticks of these ranges lie inside them, so the range stays as widened.
        EXPECT_NEAR(p.m_dXMin, test.min, 1e-12) << test.value;
        EXPECT_NEAR(p.m_dXMax, test.max, 1e-12) << test.value;
        EXPECT_NEAR(p.m_dYMin, test.min, 1e-12) << test.value;
        EXPECT_NEAR(p.m_dYMax, test.max, 1e-12) << test.value;
    }
}

TEST_F(PlotLayoutTest, TooNarrowRectangleDrawsNothingAndRestoresTheSurface) {
    // 50 wide: y title strip 15, "0.2" labels 3 × 6 + 4: data area 38..49, then
    // the last x label's overhang takes 3 more: under 10 units.
    CPlot narrow(&dc, CRect{0, 0, 50, 300});
    AddUnitCurve(narrow);
    narrow.SetAxisTitles("", "Amplitude");
    CPen* pen = dc.GetCurrentPen();
    CBrush* brush = dc.GetCurrentBrush();
    CFont* font = dc.GetCurrentFont();
    EXPECT_EQ(narrow.Draw(), 0);
    for (const char* drawing :
         {"MoveTo", "LineTo", "TextOut", "DrawText", "Polyline", "Rectangle", "Polygon"}) {
        EXPECT_TRUE(LinesStartingWith(dc, drawing).empty()) << drawing;
    }
    EXPECT_EQ(dc.GetCurrentPen(), pen);
    EXPECT_EQ(dc.GetCurrentBrush(), brush);
    EXPECT_EQ(dc.GetCurrentFont(), font);
}

TEST_F(PlotLayoutTest, GridLinesCrossTheWholeFrameFromBothEdges) {
    AddUnitCurve(plot);
    plot.m_bGrid = 1;
    ASSERT_EQ(plot.Draw(), 1);
    const auto afterFrame = LinesAfter(dc, "LineTo 25 9");
    ASSERT_GE(afterFrame.size(), 5u);
    EXPECT_EQ(afterFrame[0], "SelectObject pen dot 1 0xC0C0C0");
    // x tick at 45: from the top down to the bottom, and from the bottom up past the top.
    EXPECT_EQ(afterFrame[1], "MoveTo 45 9");
    EXPECT_EQ(afterFrame[2], "LineTo 45 588");
    EXPECT_EQ(afterFrame[3], "MoveTo 45 587");
    EXPECT_EQ(afterFrame[4], "LineTo 45 8");
    // y tick at 463 across the frame's width of 775.
    EXPECT_TRUE(Contains(dc.Log(), "LineTo 800 463"));
    EXPECT_TRUE(Contains(dc.Log(), "LineTo 24 463"));
}

}  // namespace
