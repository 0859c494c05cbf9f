// A window's exponential fit: kept until the document's data change, the
// window of a zoom, its drawing over the chart (the fitted line and the
// residual strip) on the recording surface, and a fit kept with the document
// that is shown again when the document is reopened.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "framework/headless/headless_host.h"
#include "framework/recording_dc.h"
#include "record/document_io.h"
#include "tests/analysis/synthetic_decay.h"
#include "tests/support/drawing_log.h"
#include "tests/support/temp_dir.h"
#include "view/document_data_snapshot.h"
#include "view/result_presentation.h"
#include "view/window_fit.h"

namespace {

// Exercises a window's fit on a synthetic two-term decay and checks what it keeps, forgets and
// draws. Every test starts with a fresh document and an empty fit from the fixture. Draw paints
// the chart on a recording surface and returns its log, and the helpers below search that log by
// line prefix, so the checks depend on the wording and order of the logged calls. The fit tests
// share one pattern: fit, read through ShownFor, then change the running average and see that the
// fit is no longer shown.
constexpr int kPoints = 60;
// The colour is a COLORREF with red in the low byte, so 0x0000FF is red. Tests use this line to
// find where the fit's drawing begins.
constexpr const char* kFitPen = "SelectObject pen solid 2 0x0000FF";

class WindowFitTest : public ::testing::Test {
protected:
    WindowFitTest() {
        analysistest::FillTimes(*doc, kPoints, 10, 1e5);
        // A fixed seed gives the same noise on each run, so a failure can be repeated.
        std::mt19937 random(7);
        analysistest::FillDecay(*doc, {0.1, {0.5, 0.3}, {100, 10000}}, 0.002, random);
        // The range spans the decay filled above: 0.1 at the bottom and 0.1 + 0.5 + 0.3 = 0.9 at
        // the top.
        doc->m_dSignalMin = 0.1;
        doc->m_dSignalMax = 0.9;
    }

    // The drawing of the chart with options.
    std::vector<std::string> Draw(const ResultChartOptions& options) {
        CRecordingDC dc(CSize{800, 600});
        DrawResults(&dc, CRect{0, 0, 800, 600}, *doc, options);
        return dc.Log();
    }

    // Held by pointer so that a test can put a reopened document in its place; Draw then paints
    // the new one.
    std::unique_ptr<CWQDDoc> doc = std::make_unique<CWQDDoc>();
    WindowFit fit;
};

std::size_t CountStartingWith(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return StartsWith(line, prefix); }));
}

// The index is signed to compare with iterator differences. With no match it is -1, which any real
// index exceeds, so a caller must check separately that the line occurs at all.
std::ptrdiff_t LastIndexStartingWith(const std::vector<std::string>& log,
                                     const std::string& prefix) {
    // The test runs before the decrement: a log of three lines is visited as 2, 1, 0, and an empty
    // one ends at once instead of wrapping around.
    for (std::size_t i = log.size(); i-- > 0;) {
        if (StartsWith(log[i], prefix)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

// The bottom of the box of the x axis title "log time/us".
int XTitleBottom(const std::vector<std::string>& log) {
    // Reads the box back from the log to show where the chart ends; -1 means the title was not
    // drawn.
    for (const std::string& line : log) {
        if (StartsWith(line, "DrawText") && line.find("\"log time/us\"") != std::string::npos) {
            int left = 0, top = 0, right = 0, bottom = 0;
            std::sscanf(line.c_str(), "DrawText %d %d %d %d", &left, &top, &right, &bottom);
            return bottom;
        }
    }
    return -1;
}

TEST_F(WindowFitTest, KeepsTheFitUntilTheDocumentsDataChange) {
    int heard = 0;
    fit.SetObserver([&] { ++heard; });
    const ExpFitOutcome& outcome = fit.Fit(*doc, {2, {}});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    EXPECT_EQ(heard, 1);
    // The pointers are compared: what is shown is the kept outcome's own fit, not a copy.
    EXPECT_EQ(fit.ShownFor(*doc), &fit.Outcome()->fit);
    EXPECT_FALSE(fit.ForgetIfDataChanged(*doc));

    // A new run writes another running average.
    doc->m_dAverage[kPoints - 1] += 1e-9;
    // ShownFor compares the data itself, so the old fit is hidden even before ForgetIfDataChanged
    // drops it. The change of 1e-9 is far below the noise of 0.002, so a comparison with a
    // tolerance would miss it.
    EXPECT_EQ(fit.ShownFor(*doc), nullptr);
    EXPECT_TRUE(fit.ForgetIfDataChanged(*doc));
    EXPECT_EQ(fit.Outcome(), nullptr);
    EXPECT_EQ(heard, 2);
    // With nothing left to forget the call returns false and the observer is not called again, so
    // the count stays at 2.
    EXPECT_FALSE(fit.ForgetIfDataChanged(*doc));
    EXPECT_EQ(heard, 2);
}

TEST_F(WindowFitTest, ARefusalIsKeptButNothingIsShown) {
    // The test needs a request that is refused: three terms over the narrow window from 10 to 20.
    const ExpFitOutcome& outcome = fit.Fit(*doc, {3, {FitWindow{10.0, 20.0}}});
    EXPECT_FALSE(outcome.Ok());
    ASSERT_NE(fit.Outcome(), nullptr);
    EXPECT_EQ(fit.Outcome()->error, outcome.error);
    // Outcome and ShownFor differ here: the first still gives the refusal's message, the second
    // has no curve to draw.
    EXPECT_EQ(fit.ShownFor(*doc), nullptr);
    fit.Clear();
    EXPECT_EQ(fit.Outcome(), nullptr);
}

TEST_F(WindowFitTest, SnapshotSeesEveryChangeOfTheChartsData) {
    const DocumentDataSnapshot before(*doc);
    EXPECT_TRUE(before.Matches(*doc));
    // One change for each kind of data the snapshot must cover: mode, number of points, a time and
    // an average.
    const std::vector<std::function<void(CWQDDoc&)>> changes = {
        [](CWQDDoc& d) { d.m_nMode = ModeBackground; },
        [](CWQDDoc& d) { d.m_nPoints -= 1; },
        [](CWQDDoc& d) { d.m_dTime[3] *= 1.0000001; },
        [](CWQDDoc& d) { d.m_dAverage[0] = -d.m_dAverage[0]; },
    };
    // Each change is made to a new document, so that an earlier one cannot hide a change the
    // snapshot misses.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        CWQDDoc changed;
        analysistest::FillTimes(changed, kPoints, 10, 1e5);
        std::copy_n(doc->m_dAverage, kMaxPoints, changed.m_dAverage);
        // The match before the change proves that the mismatch after it comes from that change
        // alone.
        ASSERT_TRUE(before.Matches(changed)) << i;
        changes[i](changed);
        EXPECT_FALSE(before.Matches(changed)) << i;
    }
    // A point that is not a number matches itself.
    doc->m_dAverage[5] = std::nan("");
    // NaN is unequal to itself under ==, so a plain comparison would make this document differ
    // from its own snapshot and its fit would be forgotten at once.
    EXPECT_TRUE(DocumentDataSnapshot(*doc).Matches(*doc));
}

TEST_F(WindowFitTest, ZoomedRangeIsAWindowOfTimes) {
    // The range is in the axis's units. On the log axis 1 to 3 means 10^1 to 10^3, that is 10 to
    // 1000 us; in the scope mode below the axis is linear and the numbers are taken as they are.
    const FitWindow logWindow = FitWindowOfRange(*doc, {1, 3});
    EXPECT_DOUBLE_EQ(*logWindow.fromUs, 10);
    EXPECT_DOUBLE_EQ(*logWindow.toUs, 1000);
    doc->m_nMode = ModeScopePreamp;
    const FitWindow linearWindow = FitWindowOfRange(*doc, {1, 3});
    EXPECT_DOUBLE_EQ(*linearWindow.fromUs, 1);
    EXPECT_DOUBLE_EQ(*linearWindow.toUs, 3);
}

TEST_F(WindowFitTest, FittedCurveIsARedLineOverTheDataAndResidualsAStripBelow) {
    const std::vector<std::string> plain = Draw({});
    // The residual choice alone changes nothing.
    ResultChartOptions options;
    options.residuals = true;
    EXPECT_EQ(Draw(options), plain);

    ASSERT_TRUE(fit.Fit(*doc, {2, {}}).Ok());
    options.residuals = false;
    // The pointer leads into the outcome held by fit, so it is fetched again after each new fit.
    options.fit = fit.ShownFor(*doc);
    const std::vector<std::string> withFit = Draw(options);
    // The red line of 200 samples, drawn after the average's squares.
    const auto pen = std::find(withFit.begin(), withFit.end(), kFitPen);
    ASSERT_NE(pen, withFit.end());
    // The search starts at the fit's pen, so a polyline drawn earlier cannot be taken for the
    // fitted line.
    const auto line = std::find_if(pen, withFit.end(),
                                   [](const std::string& l) { return StartsWith(l, "Polyline"); });
    ASSERT_NE(line, withFit.end());
    EXPECT_TRUE(StartsWith(*line, "Polyline 200 ")) << *line;
    // Later in the log means painted on top: the line must follow the last of the data's squares.
    EXPECT_GT(line - withFit.begin(), LastIndexStartingWith(withFit, "Rectangle"));
    EXPECT_EQ(CountStartingWith(withFit, "Rectangle"), std::size_t(kPoints));
    // Without the residual strip the fit must leave the chart's layout as it was.
    EXPECT_EQ(XTitleBottom(withFit), XTitleBottom(plain));
    EXPECT_FALSE(AnyLineContains(withFit, "residuals"));

    options.residuals = true;
    const std::vector<std::string> withResiduals = Draw(options);
    // The chart gives up a quarter of its height; every fitted point is a dot below it.
    EXPECT_LT(XTitleBottom(withResiduals), XTitleBottom(plain) - 100);
    // 60 squares for the data and 60 dots for the residuals make 120 rectangles.
    EXPECT_EQ(CountStartingWith(withResiduals, "Rectangle"), std::size_t(2 * kPoints));
    EXPECT_TRUE(AnyLineContains(withResiduals, "\"residuals \u00B1"));
    EXPECT_TRUE(Contains(withResiduals, "SelectObject pen dot 1 0x808080"));

    // A fit over part of the points leaves dots for those only.
    ASSERT_TRUE(fit.Fit(*doc, {1, {FitWindow{1000.0, std::nullopt}}}).Ok());
    options.fit = fit.ShownFor(*doc);
    const std::size_t fitted = static_cast<std::size_t>(fit.Outcome()->fit.points);
    // Makes sure that the window really left points out; otherwise the count below would repeat
    // the full case.
    EXPECT_LT(fitted, std::size_t(kPoints));
    // The data keep all their 60 squares; only the residual dots follow the fitted points.
    EXPECT_EQ(CountStartingWith(Draw(options), "Rectangle"), kPoints + fitted);
}

TEST_F(WindowFitTest, AKeptFitSurvivesSaveAndReopen) {
    HeadlessHost host;
    TempDir dir;
    std::optional<nlohmann::json> kept;
    EXPECT_FALSE(fit.Keep(*doc));  // nothing fitted
    FitRequest request{2, {FitWindow{20.0, std::nullopt}}};
    // The value 0.1 is the one the fixture's decay was made with. Fixing it also gives the request
    // a constraint whose return can be checked after reopening.
    request.constraints.fixed = {{"c", 0.1}};
    ASSERT_TRUE(fit.Fit(*doc, request).Ok());
    // Keeping needs both a fit and a keeper; the fit alone is not enough.
    EXPECT_FALSE(fit.CanKeep(*doc));  // no keeper
    fit.SetKeeper([&](const nlohmann::json& json) { kept = json; });
    ASSERT_TRUE(fit.CanKeep(*doc));
    ASSERT_TRUE(fit.Keep(*doc));
    ASSERT_TRUE(kept);
    ResultChartOptions options;
    options.fit = fit.ShownFor(*doc);
    options.residuals = true;
    // The fitted line and the residual strip, from the fit's pen on.
    const auto fitDrawing = [&] {
        // The lambda captures by reference, so a later call draws whatever document and options
        // are current then.
        const std::vector<std::string> log = Draw(options);
        return std::vector<std::string>(std::find(log.begin(), log.end(), kFitPen), log.end());
    };
    const std::vector<std::string> drawn = fitDrawing();
    // If the pen were missing the slice would be empty, and the comparison at the end could pass
    // on two empty logs. These two checks rule that out.
    ASSERT_TRUE(AnyLineContains(drawn, "Polyline 200 "));
    ASSERT_TRUE(AnyLineContains(drawn, "\"residuals \u00B1"));

    // The document and its kept fit (as text) written and read back.
    ASSERT_TRUE(doc->OnSaveDocument(dir / "kept.wqd"));
    // Going through text shows that the fit's numbers survive being written as decimals, closely
    // enough to give the same drawing.
    const std::string text = kept->dump();
    std::unique_ptr<CWQDDoc> reopened = ReadDocumentFile(dir / "kept.wqd");
    ASSERT_TRUE(reopened);
    std::string error;
    const std::optional<KeptFit> back = KeptFitFromJson(nlohmann::json::parse(text), error);
    ASSERT_TRUE(back) << error;
    WindowFit shown;
    ASSERT_TRUE(shown.Restore(*reopened, *back));
    ASSERT_NE(shown.ShownFor(*reopened), nullptr);
    EXPECT_EQ(shown.Request()->constraints.fixed, request.constraints.fixed);
    // This destroys the first document, so the drawing below can come only from what was read
    // back.
    doc = std::move(reopened);
    options.fit = shown.ShownFor(*doc);
    // The whole slice must be equal, which covers the line, the strip and its label.
    EXPECT_EQ(fitDrawing(), drawn);

    // Data that changed are no longer the kept fit's.
    doc->m_dAverage[3] += 1e-6;
    EXPECT_EQ(shown.ShownFor(*doc), nullptr);
    WindowFit other;
    // Restore compares the data itself: a fit kept for other data is refused and leaves no outcome
    // behind.
    EXPECT_FALSE(other.Restore(*doc, *back));
    EXPECT_EQ(other.Outcome(), nullptr);
}

TEST_F(WindowFitTest, FitsOfEachAverageAreForgottenWithTheData) {
    doc->m_nAveragesDone = 2;
    // The second average gets the first one's curve, so that both can be fitted.
    std::copy_n(doc->m_dCurve[0], kMaxPoints, doc->m_dCurve[1]);
    const EachAverageFits& each = fit.FitEach(*doc, {1, {}});
    ASSERT_TRUE(each.Ok()) << each.error;
    EXPECT_EQ(each.averages.size(), 2u);
    // Fits of the single averages are held apart from the window's one fit and do not fill its
    // outcome.
    EXPECT_EQ(fit.Outcome(), nullptr);
    EXPECT_EQ(fit.ShownFor(*doc), nullptr);  // nothing drawn
    ASSERT_NE(fit.EachAverage(), nullptr);
    // Only the running average changes here, not the single curves, and that is enough to drop
    // their fits.
    doc->m_dAverage[0] += 1.0;
    EXPECT_TRUE(fit.ForgetIfDataChanged(*doc));
    EXPECT_EQ(fit.EachAverage(), nullptr);
}

}  // namespace
