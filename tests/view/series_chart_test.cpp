// The series chart's bars of ±1 standard error: drawn where an error is
// known, held by the chart's range, and its points as CSV.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/recording_dc.h"
#include "tests/support/drawing_log.h"
#include "view/series_chart.h"

namespace {

const CRect kRect{0, 0, 640, 480};
constexpr double kUndetermined = std::numeric_limits<double>::infinity();

SeriesChartData TauAgainstAmplitude() {
    return {"amplitude",
            "tau",
            {{"tau1", {100, 200, 300}, {50, 80, 60}, {40, kUndetermined, 5}},
             {"tau2", {100, 300}, {500, 700}}}};
}

}  // namespace

TEST(SeriesChart, BarsOfTheKnownErrorsWithinTheChartsRange) {
    CRecordingDC dc(CSize{640, 480});
    const std::optional<PlotMapping> mapping = DrawSeriesChart(&dc, kRect, TauAgainstAmplitude());
    ASSERT_TRUE(mapping);
    // 50 + 40 reaches above the points; the range holds it.
    EXPECT_LE(mapping->yMin, 10);
    CPlot plot;
    plot.SetMapping(*mapping);
    const std::vector<std::string>& log = dc.Log();
    const auto barAt = [&](double x, double low, double high) {
        const std::string from = "MoveTo " + std::to_string(plot.DataToPixelX(x)) + " " +
                                 std::to_string(plot.DataToPixelY(low));
        const std::string to = "LineTo " + std::to_string(plot.DataToPixelX(x)) + " " +
                               std::to_string(plot.DataToPixelY(high));
        for (std::size_t i = 0; i + 1 < log.size(); ++i) {
            if (log[i] == from && log[i + 1] == to) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(barAt(100, 10, 90));
    EXPECT_TRUE(barAt(300, 55, 65));
    // An undetermined error and a curve without errors have no bars: one
    // vertical line and two caps for each of the two bars.
    std::size_t lines = 0;
    for (std::size_t i = LastLineStartingWith(dc, "SelectObject pen solid 1 0xB4771F") + 1;
         i < log.size() && !StartsWith(log[i], "SelectObject pen"); ++i) {
        lines += StartsWith(log[i], "LineTo") ? 1 : 0;
    }
    EXPECT_EQ(lines, 6u);
}

TEST(SeriesChart, PointsAsCsvWithTheirErrors) {
    EXPECT_EQ(SeriesChartCsv(TauAgainstAmplitude()),
              "curve,amplitude,tau,standard_error\n"
              "tau1,100,50,40\n"
              "tau1,200,80,\n"
              "tau1,300,60,5\n"
              "tau2,100,500,\n"
              "tau2,300,700,\n");
}
