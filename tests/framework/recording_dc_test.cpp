// The drawing surface's shared state and the recording surface's log and metrics.

#include <gtest/gtest.h>

#include "framework/recording_dc.h"

namespace {

// Checks the recording surface by calling it directly and comparing its return values, its current
// state and its log of text lines. Each test builds its own CRecordingDC, so the log starts empty
// and the expected vector must match in full, order included. Calls that change the surface or
// draw add a line, while the getters used here add none. Pens, brushes, fonts and regions are made
// as locals and passed by pointer, so a selected object has to outlive its use by the surface.
TEST(RecordingDcTest, LogsEachCallAsOneLine) {
    CRecordingDC dc;
    const CPoint points[] = {{1, 2}, {3, 4}, {5, 6}};
    // MoveTo returns the position it replaces, which is the origin on a new surface.
    EXPECT_EQ(dc.MoveTo(20, 31), (CPoint{0, 0}));
    dc.LineTo(20, 40);
    dc.Polyline(points, 3);
    dc.Polygon(points, 3);
    dc.Rectangle(1, 2, 3, 4);
    dc.Ellipse(CRect{5, 6, 7, 8});
    dc.TextOut(12, 40, "say \"0.2\"\\");
    dc.SetBkMode(TRANSPARENT);
    dc.SetBkColor(0x123456);
    dc.SetTextColor(0xFF0000);
    const std::vector<std::string> expected = {"MoveTo 20 31",
                                               "LineTo 20 40",
                                               "Polyline 3 1,2 3,4 5,6",
                                               "Polygon 3 1,2 3,4 5,6",
                                               "Rectangle 1 2 3 4",
                                               "Ellipse 5 6 7 8",
                                               "TextOut 12 40 \"say \\\"0.2\\\"\\\\\"",
                                               "SetBkMode TRANSPARENT",
                                               "SetBkColor 0x123456",
                                               "SetTextColor 0xFF0000"};
    EXPECT_EQ(dc.Log(), expected);
    // LineTo left the position at its end point. Polyline, Polygon and the shapes after it did not
    // move it.
    EXPECT_EQ(dc.GetCurrentPosition(), (CPoint{20, 40}));
    // Thirteen characters are the twelve of the first entry and the newline that ends it.
    EXPECT_EQ(dc.LogText().substr(0, 13), "MoveTo 20 31\n");
}

// Covers too few points, a null array, an unknown mode, a pen and a region never created, and a
// null font. The failure value differs by call: false, 0, nullptr or RGN_ERROR.
TEST(RecordingDcTest, RefusedCallsChangeNothingAndAreNotLogged) {
    CRecordingDC dc;
    const CPoint point{1, 1};
    EXPECT_FALSE(dc.Polyline(&point, 1));
    EXPECT_FALSE(dc.Polygon(nullptr, 3));
    EXPECT_EQ(dc.SetBkMode(7), 0);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    CPen empty;
    EXPECT_EQ(dc.SelectObject(&empty), nullptr);
    // The cast picks the CFont overload; a bare nullptr would fit several pointer overloads.
    EXPECT_EQ(dc.SelectObject(static_cast<CFont*>(nullptr)), nullptr);
    CRgn region;
    EXPECT_EQ(dc.SelectClipRgn(&region), RGN_ERROR);
    EXPECT_TRUE(dc.Log().empty());
}

TEST(RecordingDcTest, SelectObjectReturnsThePreviousObject) {
    CRecordingDC dc;
    CPen* stock = dc.GetCurrentPen();
    CPen dotted(PS_DOT, 1, 0xC0C0C0);
    EXPECT_EQ(dc.SelectObject(&dotted), stock);
    CBrush brush(0xFF0000);
    dc.SelectObject(&brush);
    CFont font;
    LOGFONT logFont;
    logFont.lfHeight = 14;
    logFont.lfEscapement = 900;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfFaceName = "Swiss";
    ASSERT_TRUE(font.CreateFontIndirect(&logFont));
    EXPECT_FALSE(font.CreateFontIndirect(&logFont));  // already created
    dc.SelectObject(&font);
    // The pen comes back although a brush and a font were selected since, because each kind of
    // object has its own current selection.
    EXPECT_EQ(dc.SelectObject(stock), &dotted);
    const std::vector<std::string> expected = {
        "SelectObject pen dot 1 0xC0C0C0", "SelectObject brush 0xFF0000",
        "SelectObject font height 14 escapement 900 weight 400 face \"Swiss\"",
        "SelectObject pen solid 1 0x000000"};
    EXPECT_EQ(dc.Log(), expected);
}

// A character is half the font height wide, rounded up: 17 gives 9 and 1 gives 1. A negative
// height counts by its absolute value, so -12 gives 6 by 12.
TEST(RecordingDcTest, TextMetricsFollowTheFontHeight) {
    CRecordingDC dc;
    EXPECT_EQ(dc.GetTextExtent("8"), (CSize{8, 16}));  // default font
    EXPECT_EQ(dc.GetTextExtent(""), (CSize{0, 16}));
    const struct {
        int height;
        int charWidth;
    } cases[] = {{14, 7}, {17, 9}, {-12, 6}, {1, 1}};
    for (const auto& test : cases) {
        CFont font;
        LOGFONT logFont;
        logFont.lfHeight = test.height;
        font.CreateFontIndirect(&logFont);
        CFont* previous = dc.SelectObject(&font);
        // The micro sign is one character of two bytes.
        EXPECT_EQ(dc.GetTextExtent("2.5\xC2\xB5"),
                  (CSize{4 * test.charWidth, std::abs(test.height)}))
            << test.height;
        // Puts the former font back before the local one is destroyed at the end of this pass.
        dc.SelectObject(previous);
    }
}

TEST(RecordingDcTest, DrawTextPlacesTheTextInItsRectangle) {
    CRecordingDC dc;  // characters 8 wide, 16 high
    // The return value is the text height. Four characters are 32 wide, so centring in 100 starts
    // at (100 - 32) / 2 = 34.
    EXPECT_EQ(dc.DrawText("abcd", CRect{0, 0, 100, 50}, DT_CENTER | DT_TOP), 16);
    // Here the left edge counts too: 10 + (90 - 32) / 2 = 39 across and (50 - 16) / 2 = 17 down.
    dc.DrawText("abcd", CRect{10, 0, 100, 50}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.DrawText("abcd", CRect{10, 0, 100, 50}, DT_VCENTER);  // needs a single line
    const std::vector<std::string> expected = {
        "DrawText 0 0 100 50 DT_CENTER \"abcd\" at 34 0",
        "DrawText 10 0 100 50 DT_CENTER|DT_VCENTER|DT_SINGLELINE \"abcd\" at 39 17",
        "DrawText 10 0 100 50 DT_VCENTER \"abcd\" at 10 0"};
    EXPECT_EQ(dc.Log(), expected);
}

TEST(RecordingDcTest, ClipBoxIsTheClipRectangleWithinTheSurface) {
    CRecordingDC dc(CSize{800, 600});
    CRect box;
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (CRect{0, 0, 800, 600}));

    CRgn region;
    region.CreateRectRgn(700, 10, 900, 100);
    EXPECT_EQ(dc.SelectClipRgn(&region), SIMPLEREGION);
    region.DeleteObject();  // the surface keeps what the region described
    dc.GetClipBox(&box);
    // The right edge 900 is cut to the surface's 800, while the log keeps the rectangle as it was
    // passed.
    EXPECT_EQ(box, (CRect{700, 10, 800, 100}));

    CRgn outside;
    outside.CreateRectRgn(900, 0, 1000, 10);
    // The region starts at x = 900, beyond the surface, so nothing is left to draw on. The call
    // still takes effect and is logged, unlike a refused one.
    EXPECT_EQ(dc.SelectClipRgn(&outside), NULLREGION);
    EXPECT_EQ(dc.SelectClipRgn(nullptr), SIMPLEREGION);
    const std::vector<std::string> expected = {"SelectClipRgn 700 10 900 100",
                                               "SelectClipRgn 900 0 1000 10", "SelectClipRgn none"};
    EXPECT_EQ(dc.Log(), expected);
}

}  // namespace
