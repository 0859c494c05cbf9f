// Curves drawn with an autoscaled range: the polyline form, the marker form,
// bars, markers on the frame's edges, and the marker shapes.

#include <gtest/gtest.h>

#include "framework/recording_dc.h"
#include "plot/plot.h"
#include "tests/support/drawing_log.h"

namespace {

// Range 0..1 on both axes: the 800 × 600 layout maps x to 45 + 735 x and y
// to 573 - 549 y, truncated.
const double kX[] = {0, 0.5, 1};
const double kY[] = {0, 0.6, 1};

class PlotDrawTest : public ::testing::Test {
protected:
    void AddCurve(int style, COLORREF color) {
        plot.AddCurve(3, kX, kY, style, color, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    }

    CRecordingDC dc;
    CPlot plot{&dc, CRect{0, 0, 800, 600}};
};

TEST_F(PlotDrawTest, NoCurveDrawsNothing) {
    EXPECT_EQ(plot.Draw(), 0);
    EXPECT_TRUE(dc.Log().empty());
}

TEST_F(PlotDrawTest, LinesOnlyIsOnePolylineInTheCurvesColour) {
    AddCurve(PLS_LINES, 0xFF0000);
    ASSERT_EQ(plot.Draw(), 1);
    // 0.6 maps to 573 - 329.4 = 243.6, truncated to 243 (its tick is at 244).
    const std::vector<std::string> expected = {
        "MoveTo 45 573", "SelectObject pen solid 1 0xFF0000", "SelectObject brush 0xFF0000",
        "Polyline 3 45,573 412,243 780,24",
        // the surface's own brush and pen come back
        "SelectObject brush 0xFFFFFF", "SelectObject pen solid 1 0x000000"};
    const auto& log = dc.Log();
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - expected.size(), log.end()), expected);
    EXPECT_TRUE(LinesStartingWith(dc, "Rectangle").empty());
}

TEST_F(PlotDrawTest, SquaresAreFilledBoxesWithoutJoiningLines) {
    AddCurve(PLS_SQUARE, 0);
    ASSERT_EQ(plot.Draw(), 1);
    const auto curve = LinesAfter(dc, "SelectObject brush 0x000000");
    // Squares 2u + 1 = 3 units wide, each followed by a move to its point.
    const std::vector<std::string> expected = {
        "Rectangle 44 572 47 575",     "MoveTo 45 573",
        "Rectangle 411 242 414 245",   "MoveTo 412 243",
        "Rectangle 779 23 782 26",     "MoveTo 780 24",
        "SelectObject brush 0xFFFFFF", "SelectObject pen solid 1 0x000000"};
    EXPECT_EQ(curve, expected);
}

TEST_F(PlotDrawTest, LinesWithMarkersJoinPointByPoint) {
    AddCurve(PLS_LINES | PLS_CROSS, 0x00FF00);
    ASSERT_EQ(plot.Draw(), 1);
    const auto curve = LinesAfter(dc, "SelectObject brush 0x00FF00");
    ASSERT_GE(curve.size(), 8u);
    EXPECT_EQ(curve[0], "LineTo 45 573");  // point 0 joins itself
    EXPECT_EQ(curve[1], "MoveTo 43 571");  // cross: (x - 2u, y - 2u) ...
    EXPECT_EQ(curve[2], "LineTo 48 576");  // ... to (x + 2u + 1, y + 2u + 1)
    EXPECT_TRUE(Contains(curve, "LineTo 412 243"));
    EXPECT_TRUE(LinesStartingWith(dc, "Polyline").empty());
}

TEST_F(PlotDrawTest, TwentyCurvesAllDrawn) {
    for (int k = 0; k < 20; ++k) {
        AddCurve(PLS_LINES, static_cast<COLORREF>(k));
    }
    ASSERT_EQ(plot.Draw(), 1);
    EXPECT_EQ(LinesStartingWith(dc, "Polyline").size(), 20u);
    EXPECT_TRUE(Contains(dc.Log(), "SelectObject pen solid 1 0x000013"));
}

TEST_F(PlotDrawTest, BarsWidenTheXRangeAndStandOnTheBottom) {
    double x[11], y[11];
    for (int k = 0; k <= 10; ++k) {
        x[k] = k;
        y[k] = k;
    }
    plot.AddCurve(11, x, y, PLS_BARS, 0xFF, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    ASSERT_EQ(plot.Draw(), 1);
    // 0..10 becomes -0.5..10.525; the ticks (0 to 10 by 2) lie inside it.
    EXPECT_DOUBLE_EQ(plot.m_dXMin, -0.5);
    EXPECT_DOUBLE_EQ(plot.m_dXMax, 10.525);

    const int base = plot.DataToPixelY(0);
    const int w =
        static_cast<int>((plot.DataToPixelX(10.525) - plot.DataToPixelX(-0.5)) * 0.35 / 11 + 0.5);
    const int x5 = plot.DataToPixelX(5);
    const int y5 = plot.DataToPixelY(5);
    EXPECT_TRUE(Contains(dc.Log(), "Rectangle " + std::to_string(x5 - w) + " " +
                                       std::to_string(base) + " " + std::to_string(x5 + w) + " " +
                                       std::to_string(y5)));
    // A bar of zero height is a line along the bottom.
    const int x0 = plot.DataToPixelX(0);
    const auto line =
        LinesAfter(dc, "MoveTo " + std::to_string(x0 - w) + " " + std::to_string(base));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], "LineTo " + std::to_string(x0 + w) + " " + std::to_string(base));
    EXPECT_EQ(LinesStartingWith(dc, "Rectangle").size(), 10u);
}

TEST_F(PlotDrawTest, UniformXCurveCountsOnlyItsEndsForTheRange) {
    const double y[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // x from 10 down to 0: the first x cannot lower the minimum below 10 and
    // the last cannot raise the maximum, so the range is 10 alone, widened.
    plot.AddCurveUniformX(11, 10, -1, y, PLS_LINES, 0, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    ASSERT_EQ(plot.Draw(), 1);
    EXPECT_NEAR(plot.m_dXMin, 9, 1e-12);
    EXPECT_NEAR(plot.m_dXMax, 11, 1e-12);
}

TEST_F(PlotDrawTest, MarkersOnTheFrameEdgeWithDropLines) {
    plot.AddCurve(3, kX, kY, PLS_SQUARE | PLS_AT_TOP | PLS_DROPLINE, 0x0000FF, PVT_DOUBLE,
                  PVT_DOUBLE, 1, 1, nullptr, nullptr);
    ASSERT_EQ(plot.Draw(), 1);
    const auto curve = LinesAfter(dc, "SelectObject brush 0x0000FF");
    // Point 1 (x 412): a square on the top edge (9), a line across the frame, nothing at the point.
    EXPECT_TRUE(Contains(curve, "Rectangle 411 8 414 11"));
    const auto drop = LinesAfter(dc, "MoveTo 412 588");
    ASSERT_FALSE(drop.empty());
    EXPECT_EQ(drop[0], "LineTo 412 9");
    EXPECT_FALSE(Contains(curve, "Rectangle 411 242 414 245"));
    EXPECT_EQ(LinesStartingWith(dc, "Rectangle").size(), 3u);
}

TEST_F(PlotDrawTest, MarkerShapes) {
    DrawMarker(&dc, 100, 50,
               PLS_CIRCLE | PLS_SQUARE | PLS_DIAMOND | PLS_CROSS | PLS_TRIANGLE_UP |
                   PLS_TRIANGLE_DOWN | PLS_LINES | PLS_BARS,
               2);
    const std::vector<std::string> expected = {
        "Ellipse 96 46 105 55",
        "Rectangle 98 48 103 53",
        "Polygon 4 94,50 100,56 106,50 100,44",
        "MoveTo 100 50",
        "MoveTo 96 46",
        "LineTo 105 55",
        "MoveTo 96 54",
        "LineTo 105 45",
        "Polygon 3 106,68 100,50 94,68",
        "MoveTo 100 50",
        "Polygon 3 106,32 100,50 94,32",
        "MoveTo 100 50",
    };
    EXPECT_EQ(dc.Log(), expected);
}

}  // namespace
