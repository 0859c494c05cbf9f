// The chart of documents fitted together: each document's data and its part
// of the fit in its own colour, the residuals of all of them in one strip on
// one scale, drawn from copies that outlive the documents.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "analysis/fit_document.h"
#include "framework/recording_dc.h"
#include "record/number_text.h"
#include "tests/analysis/synthetic_decay.h"
#include "tests/support/drawing_log.h"
#include "view/chart_legend.h"
#include "view/fit_together_chart.h"

namespace {

constexpr int kPoints = 250;

std::string Colour(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour));
    return text;
}

// The rectangles drawn with each brush after line from, by the brush's colour.
std::map<std::string, int> RectanglesByBrush(const std::vector<std::string>& log,
                                             std::size_t from) {
    std::map<std::string, int> counts;
    std::string brush;
    for (std::size_t i = from; i < log.size(); ++i) {
        if (StartsWith(log[i], "SelectObject brush ")) {
            brush = log[i].substr(std::string("SelectObject brush ").size());
        } else if (StartsWith(log[i], "Rectangle")) {
            ++counts[brush];
        }
    }
    return counts;
}

// The polylines of points points drawn while the pen was pen.
int PolylinesInPen(const std::vector<std::string>& log, const std::string& pen, int points) {
    int count = 0;
    std::string selected;
    for (const std::string& line : log) {
        if (StartsWith(line, "SelectObject pen ")) {
            selected = line.substr(std::string("SelectObject pen ").size());
        } else if (StartsWith(line, "Polyline " + std::to_string(points) + " ")) {
            count += selected == pen;
        }
    }
    return count;
}

}  // namespace

TEST(FitTogetherChart, EachDocumentInItsColourAndAllResidualsOnOneScale) {
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    docs.push_back(analysistest::DecayDocument({0.1, {0.5}, {300}}, 0.002, 1));
    docs.push_back(analysistest::DecayDocument({0.2, {0.3}, {300}}, 0.008, 2));
    const std::vector<const CWQDDoc*> fitted{docs[0].get(), docs[1].get()};
    const std::vector<std::string> names{"a.wqd", "b.wqd"};
    const GlobalFitOutcome outcome = FitDocuments(fitted, names, FitRequest(1, {}));
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    std::vector<FittedDocument> chart;
    double largest = 0.0;
    for (std::size_t d = 0; d < docs.size(); ++d) {
        chart.push_back(
            {names[d], static_cast<int>(d) + 2, CopyChartData(*docs[d]), outcome.fit.curves[d]});
        for (int i = 0; i < kPoints; ++i) {
            largest =
                std::max(largest, std::abs(docs[d]->m_dAverage[i] -
                                           outcome.fit.curves[d].Evaluate(docs[d]->m_dTime[i])));
        }
    }
    // The chart draws what was fitted when the documents are gone.
    docs.clear();

    CRecordingDC dc(CSize{800, 600});
    ASSERT_TRUE(DrawFitTogether(&dc, CRect{0, 0, 800, 600}, chart));
    const std::vector<std::string>& log = dc.Log();
    for (std::size_t d = 0; d < chart.size(); ++d) {
        const std::string colour = Colour(kChartCurveColours[d + 2]);
        // The fit as a line of the document's colour.
        EXPECT_EQ(PolylinesInPen(log, "solid 2 " + colour, 200), 1) << colour;
        EXPECT_TRUE(AnyLineContains(log, "\"" + names[d] + "\""));
    }
    // Below the chart, a dot of its colour for each fitted point of each.
    const std::size_t strip = LastLineStartingWith(dc, "SelectObject pen dot 1 0x808080");
    ASSERT_LT(strip, log.size());
    const std::map<std::string, int> dots = RectanglesByBrush(log, strip);
    EXPECT_EQ(dots.at(Colour(kChartCurveColours[2])), kPoints);
    EXPECT_EQ(dots.at(Colour(kChartCurveColours[3])), kPoints);
    EXPECT_TRUE(AnyLineContains(log, "\"residuals \u00B1" + FormatSignificant(largest, 3) + "\""));
}

TEST(FitTogetherChart, NothingToDrawWithoutData) {
    CRecordingDC dc;
    EXPECT_FALSE(DrawFitTogether(&dc, CRect{0, 0, 800, 600}, {}));
    std::vector<FittedDocument> empty{{"a", 0, CopyChartData(CWQDDoc()), ExpFit{}}};
    EXPECT_FALSE(DrawFitTogether(&dc, CRect{0, 0, 800, 600}, empty));
}
