// The live fit on its thread: a fit asked for while one is under way
// replaces the one still waiting, the outcome of a superseded fit is
// dropped, Cancel drops what is under way; and the figures of a target
// taken from a fit and from the averages.

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/fit_weights.h"
#include "analysis/precise_figure.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fits that wait on their thread, the first until the test lets it go, and
// say which data they were asked to fit.
class Gate {
public:
    LiveFitter Fitter() {
        return [this](const CWQDDoc& doc, const DocumentFitJob& job) {
            std::unique_lock lock(m_mutex);
            m_started.push_back(doc.m_nAveragesDone);
            m_threads.push_back(std::this_thread::get_id());
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            return FitDocumentAsAsked(doc, job);
        };
    }
    void WaitForStarts(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this, count] { return m_started.size() >= count; });
    }
    void Open() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::vector<int> Started() {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::vector<std::thread::id> Threads() {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_started;
    std::vector<std::thread::id> m_threads;
    bool m_open = false;
};

class LiveFitTest : public ::testing::Test {
protected:
    LiveFitTest() : doc(analysistest::DecayDocument({0.1, {1.0}, {300.0}}, 0.001, 1)) {}

    // The document as it is after averages averages (the count is all that differs).
    void Averages(int averages) { doc->m_nAveragesDone = averages; }

    HeadlessHost host;
    std::unique_ptr<CWQDDoc> doc;
    Gate gate;
    std::vector<int> delivered;
};

TEST_F(LiveFitTest, AFitAskedForDuringAnotherReplacesTheOneWaitingAndOnlyTheLastComesBack) {
    const ScopedLiveFitter fitter(gate.Fitter());
    LiveFit fit;
    const auto done = [this](const DocumentFitResult& result) {
        delivered.push_back(result.data->m_nAveragesDone);
        EXPECT_TRUE(result.outcome && result.outcome->Ok());
    };
    Averages(1);
    fit.Fit(*doc, {}, done);
    gate.WaitForStarts(1);
    // The window's thread goes on while the fit is held on its own.
    bool handled = false;
    host.PostToUserInterface([&handled] { handled = true; });
    host.ProcessUntil([&handled] { return handled; });
    Averages(2);
    fit.Fit(*doc, {}, done);
    Averages(3);
    fit.Fit(*doc, {}, done);
    EXPECT_TRUE(fit.Pending());
    gate.Open();
    host.ProcessUntil([this] { return !delivered.empty(); });

    // The fit of 2 averages never ran; that of 1 ran but came too late.
    EXPECT_THAT(delivered, ElementsAre(3));
    EXPECT_THAT(gate.Started(), ElementsAre(1, 3));
    EXPECT_FALSE(fit.Pending());
    for (const std::thread::id id : gate.Threads()) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(LiveFitTest, CancelDropsTheFitUnderWay) {
    const ScopedLiveFitter fitter(gate.Fitter());
    LiveFit fit;
    fit.Fit(*doc, {}, [this](const DocumentFitResult&) { delivered.push_back(0); });
    gate.WaitForStarts(1);
    fit.Cancel();
    EXPECT_FALSE(fit.Pending());
    gate.Open();
    // The fit's outcome is posted, and dropped, before this task runs.
    fit.Fit(*doc, {}, [this](const DocumentFitResult&) { delivered.push_back(1); });
    host.ProcessUntil([this] { return !delivered.empty(); });
    EXPECT_THAT(delivered, ElementsAre(1));
}

TEST_F(LiveFitTest, AsTheFitPanelAsks) {
    // The data choose the components; or each average is fitted.
    DocumentFitJob choose;
    choose.request.components = 0;
    const DocumentFitResult chosen = FitDocumentAsAsked(*doc, choose);
    ASSERT_TRUE(chosen.choice && chosen.outcome && chosen.outcome->Ok());
    EXPECT_EQ(chosen.request.components, static_cast<int>(chosen.outcome->fit.components.size()));
    DocumentFitJob each;
    each.eachAverage = true;
    const DocumentFitResult eachFits = FitDocumentAsAsked(*doc, each);
    ASSERT_TRUE(eachFits.each);
    EXPECT_FALSE(eachFits.outcome);
    EXPECT_FALSE(FigureOfFit(eachFits, PrecisionTarget{}));
}

TEST(PreciseFigureTest, TauOrBetaOfAFitUnlessHeld) {
    const auto doc = analysistest::DecayDocument({0.1, {1.0, 0.5}, {100.0, 5000.0}}, 0.001, 2);
    const ExpFitOutcome two = FitDocument(*doc, FitRequest(2, {}));
    ASSERT_TRUE(two.Ok());
    const PrecisionTarget tau2{PreciseFigure::Tau, 2, 2, 0, 0.02};
    const std::optional<FigureValue> figure = FigureOfFit(two.fit, tau2);
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->value, two.fit.components[1].tau.value);
    EXPECT_EQ(figure->standardError, two.fit.components[1].tau.standardError);
    // A fit without that τ, or without β, has no figure.
    EXPECT_FALSE(FigureOfFit(FitDocument(*doc, FitRequest(1, {})).fit, tau2));
    EXPECT_FALSE(FigureOfFit(two.fit, PrecisionTarget{PreciseFigure::Beta, 1, 1, 0, 0.02}));
    // A held τ has no standard error to judge.
    FitRequest held(2, {});
    held.constraints.fixed["tau2"] = 5000;
    EXPECT_FALSE(FigureOfFit(FitDocument(*doc, held).fit, tau2));

    const DocumentFitJob beta = TargetFitJob(PrecisionTarget{PreciseFigure::Beta, 1, 1, 0, 0.02});
    EXPECT_EQ(beta.request.model, FitModel::Stretched);
    const ExpFitOutcome stretched = FitDocument(*doc, beta.request);
    ASSERT_TRUE(stretched.Ok());
    EXPECT_EQ(
        FigureOfFit(stretched.fit, PrecisionTarget{PreciseFigure::Beta, 1, 1, 0, 0.02})->value,
        stretched.fit.beta.value);
}

TEST(PreciseFigureTest, TheAveragesAtTheNearestPointNeedTwoOfThem) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 10, 10, 1000);
    const PrecisionTarget near100{PreciseFigure::Readout, 1, 1, 110, 0.02};
    EXPECT_FALSE(FigureOfAverages(doc, near100));
    doc.m_nAveragesDone = 3;
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < doc.m_nPoints; ++i) {
            doc.m_dCurve[row][i] = 1.0 + 0.01 * row + 0.001 * i;
        }
    }
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = 1.01 + 0.001 * i;
    }
    // 10 µs to 1 ms in 10 points: 110 µs lies nearest point 5, at 129 µs.
    const std::optional<FigureValue> figure = FigureOfAverages(doc, near100);
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->value, doc.m_dAverage[5]);
    EXPECT_EQ(figure->standardError, AverageStandardErrors(doc)[5]);
}

}  // namespace
