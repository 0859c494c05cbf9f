// The overlay of several curves: normalisation, colours, the legend, the
// points left out, and the surface left as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "framework/recording_dc.h"
#include "tests/support/drawing_log.h"
#include "view/comparison_chart.h"

namespace {

// Draws sets of curves with DrawComparison on a recording surface and judges the result from the
// log of drawing calls, compared as text. Samples supplies decays that differ only in size, and
// DrawLog reduces a drawing to its polylines, one for each curve drawn. The remaining tests read
// the legend texts and pens from the same log, or compare the surface's state before and after. A
// Samples object should outlive the curves made from it.
const CRect kRect{0, 0, 640, 480};

// Four decades of time and a decay scaled by factor.
struct Samples {
    explicit Samples(double factor) {
        for (int i = 0; i < 5; ++i) {
            time.push_back(std::pow(10.0, i + 1));
            // Uses the time just pushed, so the two pushes must keep this order. With factor 1 the
            // values fall from about 1.19 at 10 to 0.2 at 100000.
            value.push_back(factor * (0.2 + std::exp(-time.back() / 1000)));
        }
    }
    ComparisonCurve Curve(const std::string& name) const { return {name, time, value}; }

    std::vector<double> time;
    std::vector<double> value;
};

// The drawing must succeed here; a set with nothing to draw would fail the expectation inside.
std::vector<std::string> DrawLog(const std::vector<ComparisonCurve>& curves,
                                 Normalization normalization) {
    CRecordingDC dc(CSize{640, 480});
    EXPECT_TRUE(DrawComparison(&dc, kRect, curves, normalization));
    return LinesStartingWith(dc, "Polyline");
}

TEST(ComparisonChart, NormalisationBringsCurvesOfDifferentSizeTogether) {
    const Samples small(2);
    const Samples large(5);
    const std::vector<ComparisonCurve> curves{small.Curve("small"), large.Curve("large")};
    const std::vector<std::string> plain = DrawLog(curves, Normalization::None);
    ASSERT_EQ(plain.size(), 2u);
    // The first points are about 2.38 and 5.95, so without normalisation the curves cannot
    // coincide.
    EXPECT_NE(plain[0], plain[1]);
    for (Normalization n : {Normalization::First, Normalization::Max}) {
        const std::vector<std::string> normalized = DrawLog(curves, n);
        ASSERT_EQ(normalized.size(), 2u);
        // The samples only fall, so the first point is also the maximum, and either way of scaling
        // starts both curves at 1. Equal log lines mean equal coordinates throughout.
        EXPECT_EQ(normalized[0], normalized[1]);
        // The number after the word is the point count; the space behind it keeps 50 from passing
        // for 5.
        EXPECT_TRUE(StartsWith(normalized[0], "Polyline 5 ")) << normalized[0];
    }
}

TEST(ComparisonChart, EachCurveInItsOwnColourNamedInTheLegend) {
    std::vector<Samples> samples;
    std::vector<ComparisonCurve> curves;
    // One curve more than the limit. The limit is 10, as the names checked below show: doc9 is
    // drawn and doc10 is not.
    for (int k = 0; k < kMaxComparisonCurves + 1; ++k) {
        samples.emplace_back(k + 1.0);
    }
    // A loop of its own, so that curves are taken only after the vector of samples has stopped
    // growing and relocating its elements.
    for (int k = 0; k < kMaxComparisonCurves + 1; ++k) {
        curves.push_back(samples[k].Curve("doc" + std::to_string(k)));
    }
    CRecordingDC dc(CSize{640, 480});
    ASSERT_TRUE(DrawComparison(&dc, kRect, curves, Normalization::None));

    // The pen before each curve: solid, 2 wide, a colour no other curve has.
    std::set<std::string> pens;
    const auto& log = dc.Log();
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (StartsWith(log[i], "Polyline") && StartsWith(log[i - 2], "SelectObject pen")) {
            pens.insert(log[i - 2]);
        }
    }
    EXPECT_EQ(LinesStartingWith(dc, "Polyline").size(), std::size_t(kMaxComparisonCurves));
    // The set merges equal entries, so reaching the full count proves that no two curves share a
    // pen.
    EXPECT_EQ(pens.size(), std::size_t(kMaxComparisonCurves));
    for (const std::string& pen : pens) {
        EXPECT_NE(pen.find(" solid 2 "), std::string::npos) << pen;
    }
    const std::vector<std::string> texts = LinesStartingWith(dc, "TextOut");
    // The quotes are part of the search: without the closing one, a name such as doc1 would also
    // match doc10.
    EXPECT_TRUE(AnyLineContains(texts, "\"doc0\""));
    EXPECT_TRUE(AnyLineContains(texts, "\"doc9\""));
    EXPECT_FALSE(AnyLineContains(texts, "\"doc10\""));  // beyond the colours: not drawn
    // The axis label may be written with either text call; the test does not depend on which.
    EXPECT_TRUE(AnyLineContains(texts, "\"log time/us\"") ||
                AnyLineContains(LinesStartingWith(dc, "DrawText"), "\"log time/us\""));
}

TEST(ComparisonChart, LeavesOutPointsItCannotDrawAndSaysSoForAnEmptyCurve) {
    // Times 0 and -5 have no logarithm and the value at 100 is not a number, which leaves the
    // points at 10 and 1000.
    const std::vector<double> time{0, -5, 10, 100, 1000};
    const std::vector<double> value{7, 7, 1, std::nan(""), 3};
    const std::vector<double> noTime{0, 0};
    // The second curve has two times against five values, and neither time is positive, so no
    // point of it can be drawn.
    const std::vector<ComparisonCurve> curves{{"partial", time, value}, {"empty", noTime, value}};
    CRecordingDC dc(CSize{640, 480});
    ASSERT_TRUE(DrawComparison(&dc, kRect, curves, Normalization::First));
    const std::vector<std::string> lines = LinesStartingWith(dc, "Polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StartsWith(lines[0], "Polyline 2 ")) << lines[0];
    const std::vector<std::string> texts = LinesStartingWith(dc, "TextOut");
    EXPECT_TRUE(AnyLineContains(texts, "\"partial\""));
    // A curve without points gets no polyline but keeps its legend entry, as long as another curve
    // can be drawn.
    EXPECT_TRUE(AnyLineContains(texts, "\"empty (no data)\""));
    EXPECT_TRUE(AnyLineContains(texts, "\"Amplitude / first point\""));

    CRecordingDC nothing(CSize{640, 480});
    EXPECT_FALSE(DrawComparison(&nothing, kRect, {}, Normalization::None));
    // Alone, the empty curve counts as nothing to draw, just like an empty list: the result is
    // false and no text is written.
    EXPECT_FALSE(DrawComparison(&nothing, kRect, std::vector<ComparisonCurve>{curves[1]},
                                Normalization::None));
    EXPECT_TRUE(LinesStartingWith(nothing, "TextOut").empty());
}

TEST(ComparisonChart, LeavesTheSurfaceAsItFoundIt) {
    const Samples samples(1);
    const std::vector<ComparisonCurve> curves{samples.Curve("one")};
    CRecordingDC dc(CSize{640, 480});
    dc.SetBkMode(OPAQUE);
    // Colours other than the usual black on white, so that merely resetting the defaults would be
    // noticed.
    dc.SetBkColor(0x123456);
    dc.SetTextColor(0x654321);
    CPen* pen = dc.GetCurrentPen();
    CBrush* brush = dc.GetCurrentBrush();
    CFont* font = dc.GetCurrentFont();
    const int mode = dc.GetBkMode();
    const COLORREF text = dc.GetTextColor();
    const COLORREF back = dc.GetBkColor();
    // Has to succeed, or the comparisons below would hold simply because nothing was drawn.
    ASSERT_TRUE(DrawComparison(&dc, kRect, curves, Normalization::Max));
    EXPECT_EQ(dc.GetCurrentPen(), pen);
    EXPECT_EQ(dc.GetCurrentBrush(), brush);
    EXPECT_EQ(dc.GetCurrentFont(), font);
    EXPECT_EQ(dc.GetBkMode(), mode);
    EXPECT_EQ(dc.GetTextColor(), text);
    EXPECT_EQ(dc.GetBkColor(), back);
}

}  // namespace
