// Tick choice: a step of 1, 2 or 5 times a power of ten, the first and last
// tick, the widening of the range, and the label band.

#include <gtest/gtest.h>

#include <cmath>

#include "framework/recording_dc.h"
#include "plot/plot.h"
#include "tests/support/drawing_log.h"

namespace {

struct TickCase {
    double min, max;
    double step, first, last;
    double newMin, newMax;  // with expanding on
};

class PlotTicksTest : public ::testing::Test {
protected:
    PlotTicks Choose(double& min, double& max, char axis = 'x', int* band = nullptr) {
        PlotTicks ticks;
        const int result =
            plot.ChooseTicks(axis, 3, &min, &max, &ticks.first, &ticks.last, &ticks.step);
        if (band != nullptr) {
            *band = result;
        }
        return ticks;
    }

    CRecordingDC dc;  // default font: 16 units high, characters 8 wide
    CPlot plot{&dc, CRect{0, 0, 800, 600}};
};

TEST_F(PlotTicksTest, RoundStepsFirstAndLastTicks) {
    const TickCase cases[] = {
        {0, 1, 0.2, 0, 1, 0, 1},
        {0, 100, 20, 0, 100, 0, 100},
        {0, 1000, 200, 0, 1000, 0, 1000},
        {0, 16, 5, 0, 15, 0, 16},             // 16 lies within 5 / 1.9 of 15
        {0.3, 2.8, 0.5, 0.5, 3.0, 0.3, 3.0},  // 0.3 within 0.263 of 0.5; max grows to 3
        {-0.6, 0.6, 0.2, -0.6, 0.6, -0.6, 0.6},
        {4.5, 5.5, 0.2, 4.6, 5.4, 4.5, 5.5},
    };
    for (const auto& test : cases) {
        double min = test.min;
        double max = test.max;
        const PlotTicks ticks = Choose(min, max);
        SCOPED_TRACE(testing::Message() << test.min << ".." << test.max);
        EXPECT_NEAR(ticks.step, test.step, 1e-12);
        EXPECT_NEAR(ticks.first, test.first, 1e-9);
        EXPECT_NEAR(ticks.last, test.last, 1e-9);
        EXPECT_NEAR(min, test.newMin, 1e-12);
        EXPECT_NEAR(max, test.newMax, 1e-12);
    }
}

TEST_F(PlotTicksTest, ASmallestStepKeepsTicksOnWholeNumbers) {
    struct Case {
        double min, max, minStep;
        PlotAxisTicks expected;
    };
    const Case cases[] = {
        // Within one decade of a log axis: the decade's ends, the range grown to them.
        {2.1, 2.6, 1, {2, 3, {2, 3, 1}}},
        // A step already above the bound stays: 1 to 11 gets step 2, ticks 2 to 10.
        {1, 11, 1, {1, 11, {2, 10, 2}}},
        // No bound: as without one.
        {2.1, 2.6, 0, {2.1, 2.6, {2.1, 2.6, 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " step >= " << c.minStep);
        const PlotAxisTicks ticks = ChooseAxisTicks(c.min, c.max, 3, true, c.minStep);
        EXPECT_NEAR(ticks.min, c.expected.min, 1e-12);
        EXPECT_NEAR(ticks.max, c.expected.max, 1e-12);
        EXPECT_NEAR(ticks.ticks.first, c.expected.ticks.first, 1e-12);
        EXPECT_NEAR(ticks.ticks.last, c.expected.ticks.last, 1e-12);
        EXPECT_NEAR(ticks.ticks.step, c.expected.ticks.step, 1e-12);
    }
}

TEST_F(PlotTicksTest, WithoutExpandingTheTicksMoveInside) {
    plot.m_bExpandToTicks = 0;
    double min = 0.3;
    double max = 2.8;
    const PlotTicks ticks = Choose(min, max);
    EXPECT_DOUBLE_EQ(ticks.first, 0.5);
    EXPECT_DOUBLE_EQ(ticks.last, 2.5);
    EXPECT_EQ(min, 0.3);
    EXPECT_EQ(max, 2.8);
}

TEST_F(PlotTicksTest, LabelBandIsLongestLabelForYAndLineHeightForX) {
    double min = 0;
    double max = 1;
    int band = 0;
    Choose(min, max, 'y', &band);
    EXPECT_EQ(band, 3 * 8 + 4);  // "0.2" is the longest label
    Choose(min, max, 'x', &band);
    EXPECT_EQ(band, 16 + 4);

    min = -0.6;
    max = 0.6;
    Choose(min, max, 'y', &band);
    EXPECT_EQ(band, 4 * 8 + 4);  // "-0.6"; the near-zero tick counts as "0"
}

TEST_F(PlotTicksTest, TickNearZeroIsLabelledZero) {
    const double x[] = {0, 1};
    const double y[] = {-0.6, 0.6};
    plot.AddCurve(2, x, y, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    ASSERT_EQ(plot.Draw(), 1);
    std::vector<std::string> labels;
    for (const auto& line : LinesStartingWith(dc, "TextOut")) {
        labels.push_back(line.substr(line.find('"')));
    }
    // x labels first, then y labels from the bottom up.
    const std::vector<std::string> expected = {
        "\"0\"",    "\"0.2\"",  "\"0.4\"", "\"0.6\"", "\"0.8\"", "\"1\"",  "\"-0.6\"",
        "\"-0.4\"", "\"-0.2\"", "\"0\"",   "\"0.2\"", "\"0.4\"", "\"0.6\""};
    EXPECT_EQ(labels, expected);
}

TEST_F(PlotTicksTest, WalksThatCannotMoveEnd) {
    // One unit in the last place of 1e20 is 16384: steps of 5000 vanish.
    const double y[] = {1e20, std::nextafter(1e20, 2e20)};
    const double x[] = {0, 1};
    plot.AddCurve(2, x, y, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr, nullptr);
    plot.Draw();
    EXPECT_LT(LinesStartingWith(dc, "TextOut").size(), 100u);

    double min = 1e20;
    double max = std::nextafter(1e20, 2e20);
    const PlotTicks ticks = Choose(min, max, 'y');
    EXPECT_TRUE(std::isfinite(ticks.first));
    EXPECT_TRUE(std::isfinite(ticks.last));
}

TEST_F(PlotTicksTest, InvalidValuesDoNotBreakTheChart) {
    const double x[] = {0, 1, 2};
    const double y[] = {1, NAN, INFINITY};
    plot.AddCurve(3, x, y, PLS_LINES | PLS_SQUARE, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr,
                  nullptr);
    plot.Draw();  // ends, within bounds, whatever it draws
    const double nanFirst[] = {NAN, 1};
    CPlot second(&dc, CRect{0, 0, 800, 600});
    second.AddCurve(2, nanFirst, nanFirst, PLS_LINES, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1, nullptr,
                    nullptr);
    second.Draw();
    EXPECT_LT(LinesStartingWith(dc, "TextOut").size(), 1000u);
}

}  // namespace
