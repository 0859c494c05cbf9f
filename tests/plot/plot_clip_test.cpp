// A fixed data range: curves clipped against it, marks, and clipping by a
// region of the frame instead.

#include <gtest/gtest.h>

#include "framework/recording_dc.h"
#include "plot/plot.h"
#include "tests/support/drawing_log.h"

namespace {

// Draws curves and marks on a recording surface and checks which lines reach the log when data
// lies outside the plotted range. DrawFixed adds one curve, fixes the range to 0..1 and draws; the
// tests then compare the log with positions that At computes through the plot's own mapping, so no
// pixel numbers are written out. CurveLines cuts the curve's part out of the log by its brush
// colour. Marks and the region flag have to be set before DrawFixed, because it already draws.
class PlotClipTest : public ::testing::Test {
protected:
    // Adds a curve through the points and fixes the range to 0..1 on both axes.
    void DrawFixed(std::vector<double> x, std::vector<double> y, int style) {
        // The members keep the arrays alive after this call, as the plot is given bare pointers
        // and a test may draw again.
        m_x = std::move(x);
        m_y = std::move(y);
        plot.AddCurve(static_cast<int>(m_x.size()), m_x.data(), m_y.data(), style, 0xFF0000,
                      PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
        plot.SetRange(0, 1, 0, 1);
        ASSERT_EQ(plot.Draw(), 1);
    }
    // Meant for use after DrawFixed, when the mapping is the one the drawing used.
    std::string At(const char* op, double x, double y) const {
        return std::string(op) + " " + std::to_string(plot.DataToPixelX(x)) + " " +
               std::to_string(plot.DataToPixelY(y));
    }
    // What the curve drew once its pen and brush were selected.
    std::vector<std::string> CurveLines() const {
        auto lines = LinesAfter(dc, "SelectObject brush 0xFF0000");
        // The size test keeps a short list from wrapping the unsigned subtraction to a huge
        // length.
        lines.resize(lines.size() < 2 ? 0 : lines.size() - 2);  // less the brush and pen put back
        return lines;
    }

    // Declared before the plot, which holds its address, so it is built first and destroyed last.
    CRecordingDC dc;
    CPlot plot{&dc, CRect{0, 0, 800, 600}};
    std::vector<double> m_x, m_y;
};

TEST_F(PlotClipTest, LeavingTheRangeEndsTheLineAtTheBoundary) {
    DrawFixed({0.5, 2}, {0.5, 0.5}, PLS_LINES);
    const std::vector<std::string> expected = {
        At("MoveTo", 0.5, 0.5),  // point 0 joins itself: nothing to draw
        At("LineTo", 1, 0.5),    // to the right boundary, no marker at (2, 0.5)
        At("MoveTo", 1, 0.5)};
    EXPECT_EQ(CurveLines(), expected);
}

TEST_F(PlotClipTest, PassingThroughDrawsBetweenTheTwoCrossings) {
    // Neither point is inside, yet the segment is visible between x = 0 and x = 1. The first move
    // goes to the unclipped start, left of the frame.
    DrawFixed({-1, 2}, {0.5, 0.5}, PLS_LINES);
    const std::vector<std::string> expected = {At("MoveTo", -1, 0.5), At("MoveTo", 0, 0.5),
                                               At("LineTo", 1, 0.5), At("MoveTo", 1, 0.5)};
    EXPECT_EQ(CurveLines(), expected);
}

TEST_F(PlotClipTest, EnteringStartsAtTheCrossingOfASlopedSegment) {
    DrawFixed({0.5, 0.5, -0.5}, {1.5, 0.5, 0.5}, PLS_LINES);
    // (0.5, 1.5) to (0.5, 0.5) is vertical: it enters through y = 1.
    // (0.5, 0.5) to (-0.5, 0.5) leaves through x = 0.
    const std::vector<std::string> expected = {At("MoveTo", 0.5, 1.5), At("MoveTo", 0.5, 1),
                                               At("LineTo", 0.5, 0.5), At("MoveTo", 0.5, 0.5),
                                               At("LineTo", 0, 0.5),   At("MoveTo", 0, 0.5)};
    EXPECT_EQ(CurveLines(), expected);
}

TEST_F(PlotClipTest, DiagonalCrossingsFollowTheSlope) {
    DrawFixed({-0.5, 1.5}, {0, 1}, PLS_LINES);
    // y = (x + 0.5) / 2: enters at x = 0 (y 0.25), leaves at x = 1 (y 0.75).
    const auto lines = CurveLines();
    // The size is asserted first because the indexing below would otherwise read past the end. The
    // two middle lines hold the crossings.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], At("MoveTo", 0, 0.25));
    EXPECT_EQ(lines[2], At("LineTo", 1, 0.75));
}

TEST_F(PlotClipTest, RepeatedPointDrawsNothingAndKeepsThePreviousPoint) {
    DrawFixed({0.2, 0.2, 0.8}, {0.2, 0.2, 0.8}, PLS_LINES);
    const auto lines = LinesStartingWith(dc, "LineTo");
    ASSERT_FALSE(lines.empty());
    // The curve is drawn after the axes, so the last LineTo in the whole log belongs to it.
    EXPECT_EQ(lines.back(), At("LineTo", 0.8, 0.8));
    EXPECT_EQ(CurveLines().size(), 4u);  // MoveTo, MoveTo, LineTo, MoveTo
}

TEST_F(PlotClipTest, MarkersOnlyInsideTheRange) {
    DrawFixed({0.5, 2, 1}, {0.5, 0.5, 1}, PLS_SQUARE);
    const auto squares = LinesStartingWith(dc, "Rectangle");
    ASSERT_EQ(squares.size(), 2u);  // (2, 0.5) is outside; (1, 1) on the bounds is inside
    const int x = plot.DataToPixelX(1);
    const int y = plot.DataToPixelY(1);
    // The right and bottom edges of a Rectangle are exclusive, so x - 1 to x + 2 covers three
    // pixels centred on the point.
    EXPECT_EQ(squares[1], "Rectangle " + std::to_string(x - 1) + " " + std::to_string(y - 1) + " " +
                              std::to_string(x + 2) + " " + std::to_string(y + 2));
}

TEST_F(PlotClipTest, MarksInsideTheRangeOnly) {
    // The range is not fixed yet, so AddMarker returns 0 for the outside mark as well; the choice
    // is made when drawing. Each mark has its own colour so that its lines can be found in the
    // log.
    EXPECT_EQ(plot.AddMarker(0.5, 0.5, PMS_VLINE, 0x00FF00), 0);
    EXPECT_EQ(plot.AddMarker(1.5, 0.5, PMS_VLINE | PMS_HLINE | PMS_BOX, 0x0000FF), 0);
    EXPECT_EQ(plot.AddMarker(0.25, 0.75, PMS_BOX | PMS_HLINE, 0x00FFFF), 0);
    DrawFixed({0, 1}, {0, 1}, PLS_LINES);
    const CRect& frame = plot.m_rcFrame;
    const int px = plot.DataToPixelX(0.5);
    const auto vline = LinesAfter(dc, "SelectObject brush 0x00FF00");
    ASSERT_GE(vline.size(), 2u);
    EXPECT_EQ(vline[0], "MoveTo " + std::to_string(px) + " " + std::to_string(frame.bottom));
    EXPECT_EQ(vline[1], "LineTo " + std::to_string(px) + " " + std::to_string(frame.top));
    // The mark at x = 1.5 is skipped before its brush is even selected, though its y lies within
    // the range.
    EXPECT_FALSE(Contains(dc.Log(), "SelectObject brush 0x0000FF"));  // the mark outside

    const int bx = plot.DataToPixelX(0.25);
    const int by = plot.DataToPixelY(0.75);
    const auto box = LinesAfter(dc, "SelectObject brush 0x00FFFF");
    // The box is an open path of four lines that returns to its first corner, 3 pixels from the
    // centre each way. The horizontal line follows and spans the whole frame.
    const std::vector<std::string> expected = {
        "MoveTo " + std::to_string(bx - 3) + " " + std::to_string(by - 3),
        "LineTo " + std::to_string(bx + 3) + " " + std::to_string(by - 3),
        "LineTo " + std::to_string(bx + 3) + " " + std::to_string(by + 3),
        "LineTo " + std::to_string(bx - 3) + " " + std::to_string(by + 3),
        "LineTo " + std::to_string(bx - 3) + " " + std::to_string(by - 3),
        "MoveTo " + std::to_string(frame.left) + " " + std::to_string(by),
        "LineTo " + std::to_string(frame.right) + " " + std::to_string(by)};
    // Without this check, a short list would make the iterator range below run past its end.
    ASSERT_GE(box.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(box.begin(), box.begin() + expected.size()), expected);
}

TEST_F(PlotClipTest, PixelMarkIsConvertedOnceWithTheFirstLayout) {
    plot.AddPixelMarker(400, 300, PMS_HLINE, 0x00FF00);
    DrawFixed({0, 1}, {0, 1}, PLS_LINES);
    // The mark was added before any layout existed, so Draw converts it to data coordinates and
    // clears the flag.
    EXPECT_EQ(plot.m_marks[0].bPixel, 0);
    EXPECT_DOUBLE_EQ(plot.m_marks[0].dX, plot.PixelToDataX(400));
    EXPECT_DOUBLE_EQ(plot.m_marks[0].dY, plot.PixelToDataY(300));
    const double x = plot.m_marks[0].dX;
    ASSERT_EQ(plot.Draw(), 1);
    // The comparison is exact: a second drawing must leave the stored value alone, not convert it
    // again.
    EXPECT_EQ(plot.m_marks[0].dX, x);
}

TEST_F(PlotClipTest, RegionClippingLeavesTheRangeToTheSurface) {
    plot.m_bClipRegion = 1;
    DrawFixed({-1, 2}, {0.5, 0.5}, PLS_LINES);
    const CRect& frame = plot.m_rcFrame;
    // DrawFixed did call SetRange, but with region clipping on, the flag is off after drawing, so
    // curves are not cut in data coordinates.
    EXPECT_EQ(plot.m_bFixedRange, 0);
    const std::string clip = "SelectClipRgn " + std::to_string(frame.left) + " " +
                             std::to_string(frame.top) + " " + std::to_string(frame.right) + " " +
                             std::to_string(frame.bottom);
    const auto afterClip = LinesAfter(dc, clip);
    ASSERT_FALSE(afterClip.empty());
    // The surface clips: the curve is one polyline through both points, and
    // the clip box from before Draw comes back.
    EXPECT_EQ(LinesStartingWith(dc, "Polyline").size(), 1u);
    // The old clip box is put back as an explicit rectangle, here the full surface, and not by
    // removing the region, which would log "none".
    EXPECT_EQ(dc.Log().back(), "SelectClipRgn 0 0 800 600");
}

}  // namespace
