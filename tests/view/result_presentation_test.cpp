// The drawing of a document's results, on the recording surface (characters
// 8 units wide and 16 high in its default font).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/recording_dc.h"
#include "record/wqddoc.h"
#include "tests/support/drawing_log.h"
#include "view/result_presentation.h"

namespace {

// Each test gets a fresh document, drawing log and 800 by 600 client area. A test fills the
// document, calls DrawResults and checks the recorded calls, which add up over several draws until
// ClearLog.
class ResultPresentationTest : public ::testing::Test {
protected:
    // Five points at 10 µs to 100 ms (log10 1 to 5), each curve a little
    // above the one before, and their mean.
    void Fill(int mode, int averages) {
        doc->m_nMode = mode;
        doc->m_nPoints = 5;
        doc->m_nAveragesDone = averages;
        doc->m_dSignalMin = 0.456;
        doc->m_dSignalMax = 0.87;
        for (int i = 0; i < 5; ++i) {
            doc->m_dTime[i] = std::pow(10.0, i + 1);
            doc->m_dAverage[i] = 0;
            for (int k = 0; k < averages; ++k) {
                // After Fill(mode, 3) the curves at the last point, i = 4, are 0.30, 0.31 and
                // 0.32, and their mean is 0.31.
                doc->m_dCurve[k][i] = 0.5 + 0.01 * k - 0.05 * i;
                doc->m_dAverage[i] += doc->m_dCurve[k][i] / averages;
            }
            // Without curves the loop above leaves the average at 0, so it gets values of its own
            // for the squares to mark.
            if (averages == 0) {
                doc->m_dAverage[i] = 0.5 - 0.05 * i;
            }
        }
    }
    std::unique_ptr<CWQDDoc> doc = std::make_unique<CWQDDoc>();
    CRecordingDC dc{CSize{800, 600}};
    const CRect client{0, 0, 800, 600};
};

// The document claims three averages but has no points. The point count decides, and not even the
// summary line is drawn.
TEST_F(ResultPresentationTest, NoPointsDrawsNothingAtAll) {
    doc->m_nAveragesDone = 3;
    DrawResults(&dc, client, *doc);
    EXPECT_TRUE(dc.Log().empty());
}

TEST_F(ResultPresentationTest, NormalModeSummaryLogTimeAndCurves) {
    Fill(ModeNormal, 3);
    DrawResults(&dc, client, *doc);
    // 0.456 shows as 46 %; 23 characters centred at the top.
    ASSERT_FALSE(dc.Log().empty());
    // The text is 23 × 8 = 184 units wide, so centring starts it at (800 − 184) / 2 = 308.
    EXPECT_EQ(dc.Log()[0], "DrawText 0 0 800 600 DT_CENTER \"Signal range:46% to 87%\" at 308 0");
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"log time/us\""));
    EXPECT_TRUE(
        Contains(dc.Log(), "SelectObject font height 17 escapement 900 weight 400 face \"Swiss\""));
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"Amplitude\""));
    // x is log10 of the time: ticks 1 to 5.
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"5\""));
    // With the raw times the last tick would read 100000, as it does in the scope modes.
    EXPECT_FALSE(AnyLineContains(dc.Log(), "\"100000\""));
    // Plot rectangle from (110, 0.8 × 16) to 3 units inside the client area.
    EXPECT_TRUE(
        AnyLineContains(dc.Log(), " 597 DT_CENTER|DT_VCENTER|DT_SINGLELINE \"log time/us\""));
    // The number after Polyline is the point count, and the space behind it keeps a count such as
    // 50 from matching. Three averages give three lines; the mean adds no line, only one Rectangle
    // per point.
    EXPECT_EQ(LinesStartingWith(dc, "Polyline 5 ").size(), 3u);
    EXPECT_EQ(LinesStartingWith(dc, "SelectObject pen solid 1 0xFF0000").size(), 3u);
    EXPECT_EQ(LinesStartingWith(dc, "Rectangle").size(), 5u);
}

TEST_F(ResultPresentationTest, BackgroundModeShowsBothRangesAndRatio) {
    Fill(ModeBackground, 2);
    // Set after Fill, which would put the minimum back to 0.456. The maximum of 87 % is still the
    // one from Fill.
    doc->m_dSignalMin = 0.12;
    doc->m_dBackgroundMin = 0.03;
    doc->m_dBackgroundMax = 0.41;
    DrawResults(&dc, client, *doc);
    EXPECT_TRUE(AnyLineContains(dc.Log(),
                                "\"Signal range:12% to 87%, Background signal range:3% to 41%\""));
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"Ratio\""));
    EXPECT_FALSE(AnyLineContains(dc.Log(), "\"Amplitude\""));
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"log time/us\""));
}

TEST_F(ResultPresentationTest, ScopeModesUseTheTimeItself) {
    for (int mode : {ModeScopePreamp, ModeScopeIntegrator}) {
        // Lines left from the first mode would satisfy the checks for the second.
        dc.ClearLog();
        Fill(mode, 1);
        DrawResults(&dc, client, *doc);
        EXPECT_TRUE(AnyLineContains(dc.Log(), "\"time [us]\"")) << mode;
        EXPECT_TRUE(AnyLineContains(dc.Log(), "\"Amplitude\"")) << mode;
        EXPECT_TRUE(AnyLineContains(dc.Log(), "\"100000\"")) << mode;  // last x tick at 100 ms
        EXPECT_FALSE(AnyLineContains(dc.Log(), "Background")) << mode;
    }
}

TEST_F(ResultPresentationTest, TenAveragesAreElevenCurvesWithTheAverageLast) {
    Fill(ModeNormal, 10);
    DrawResults(&dc, client, *doc);
    EXPECT_EQ(LinesStartingWith(dc, "Polyline").size(), 10u);
    EXPECT_EQ(LinesStartingWith(dc, "Rectangle").size(), 5u);
    // Later drawing covers earlier drawing, so the last curve has to come before the first square,
    // and the curves' pen before the squares' brush.
    EXPECT_LT(LastLineStartingWith(dc, "Polyline"), FirstLineStartingWith(dc, "Rectangle"));
    EXPECT_LT(LastLineStartingWith(dc, "SelectObject pen solid 1 0xFF0000"),
              FirstLineStartingWith(dc, "SelectObject brush 0x000000"));
}

// The squares need only m_dAverage and the point count, so they appear while m_nAveragesDone is
// still 0.
TEST_F(ResultPresentationTest, PointsWithoutACompletedAverageShowOnlySquares) {
    Fill(ModeNormal, 0);
    DrawResults(&dc, client, *doc);
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"Signal range:46% to 87%\""));
    EXPECT_TRUE(LinesStartingWith(dc, "Polyline").empty());
    EXPECT_EQ(LinesStartingWith(dc, "Rectangle").size(), 5u);
}

// Without the minimum the plot would end at 40 − 3 = 37, only 25 units below its top at 12.
TEST_F(ResultPresentationTest, LowClientAreaKeepsTheMinimumPlotHeight) {
    Fill(ModeNormal, 1);
    DrawResults(&dc, CRect{0, 0, 800, 40}, *doc);
    // Bottom 12 + 50 = 62, past the client area; the x title strip is its last 17 units.
    EXPECT_TRUE(
        AnyLineContains(dc.Log(), " 45 797 62 DT_CENTER|DT_VCENTER|DT_SINGLELINE \"log time/us\""));
}

TEST_F(ResultPresentationTest, PointsThatAreNotFiniteAreLeftOut) {
    Fill(ModeNormal, 1);
    doc->m_dTime[0] = 0;            // log10(0): minus infinity
    doc->m_dAverage[3] = INFINITY;  // a ratio to a zero background
    doc->m_dSignalMax = INFINITY;
    DrawResults(&dc, client, *doc);
    // The curve loses only point 0, whose time has no finite logarithm, which leaves 4 of 5. The
    // squares also lose point 3, whose average is infinite, which leaves 3.
    EXPECT_EQ(LinesStartingWith(dc, "Polyline 4 ").size(), 1u);
    EXPECT_EQ(LinesStartingWith(dc, "Rectangle").size(), 3u);
    EXPECT_TRUE(AnyLineContains(dc.Log(), "\"Signal range:46% to inf%\""));

    // No finite point at all: the summary alone.
    dc.ClearLog();
    // log10 of a negative number is NaN, so each point drops out by its x value although its curve
    // value is finite.
    for (double& time : doc->m_dTime) {
        time = -1;
    }
    DrawResults(&dc, client, *doc);
    EXPECT_EQ(dc.Log().size(), 1u);
}

}  // namespace
