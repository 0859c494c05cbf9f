// Fits of several curves: documents fitted together with shared time
// constants, each average of a document on its own, and the stretched
// exponential.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

// Three documents of one light-response series: the same two τ, different
// amplitudes and offsets.
class GlobalFit : public ::testing::Test {
protected:
    GlobalFit() {
        const Decay decays[] = {
            {0.05, {0.6, 0.2}, kTaus}, {0.10, {0.3, 0.5}, kTaus}, {0.00, {0.9, 0.1}, kTaus}};
        unsigned seed = 40;
        for (const Decay& decay : decays) {
            truths.push_back(decay);
            docs.push_back(analysistest::DecayDocument(decay, 0.01, seed++));
            pointers.push_back(docs.back().get());
        }
    }

    static constexpr std::initializer_list<double> kTaus = {200.0, 5000.0};
    std::vector<Decay> truths;
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    std::vector<const CWQDDoc*> pointers;
    const std::vector<std::string> names{"a.wqd", "b.wqd", "c.wqd"};
};

TEST_F(GlobalFit, SharedTausAreMeasuredBetterThanByAnyDocumentAlone) {
    const GlobalFitOutcome outcome = FitDocuments(pointers, names, {2, {}});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    const ::GlobalFit& global = outcome.fit;
    ASSERT_EQ(global.curves.size(), 3u);
    EXPECT_EQ(global.points, 750);
    EXPECT_EQ(global.parameters, 3 * 3 + 2);
    for (std::size_t i = 0; i < 2; ++i) {
        const FitValue& tau = global.curves[0].components[i].tau;
        EXPECT_NEAR(tau.value, truths[0].taus[i], 3 * tau.standardError) << i;
        for (std::size_t d = 0; d < 3; ++d) {
            // One τ in all, each document its own amplitude.
            EXPECT_EQ(global.curves[d].components[i].tau.value, tau.value);
            const FitValue& a = global.curves[d].components[i].amplitude;
            EXPECT_NEAR(a.value, truths[d].amplitudes[i] * std::exp(-10.0 / truths[d].taus[i]),
                        3 * a.standardError)
                << d << " A" << i + 1;
            const ExpFitOutcome alone = FitDocument(*docs[d], {2, {}});
            ASSERT_TRUE(alone.Ok()) << names[d] << ": " << alone.error;
            EXPECT_LT(tau.standardError, alone.fit.components[i].tau.standardError)
                << names[d] << " tau" << i + 1;
        }
    }
    // The covariance of the whole names each document's own parameters.
    EXPECT_EQ(global.covariance.names,
              (std::vector<std::string>{"c[1]", "A1[1]", "A2[1]", "c[2]", "A1[2]", "A2[2]", "c[3]",
                                        "A1[3]", "A2[3]", "tau1", "tau2"}));
}

TEST_F(GlobalFit, SharesWhatIsAskedAndNamesTheDocumentARefusalIsAbout) {
    // τ2 shared, τ1 each document's own: four τ in all.
    const GlobalFitOutcome outcome = FitDocuments(pointers, names, {2, {}}, {"tau2"});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    EXPECT_EQ(outcome.fit.parameters, 3 * 3 + 3 + 1);
    EXPECT_NE(outcome.fit.curves[0].components[0].tau.value,
              outcome.fit.curves[1].components[0].tau.value);
    EXPECT_EQ(outcome.fit.curves[0].components[1].tau.value,
              outcome.fit.curves[2].components[1].tau.value);

    for (int i = 0; i < docs[1]->m_nPoints; ++i) {
        docs[1]->m_dAverage[i] = 0.25;
    }
    EXPECT_EQ(FitDocuments(pointers, names, {2, {}}).error,
              "b.wqd: The data are constant in the chosen window.");
    EXPECT_EQ(FitDocuments(pointers, names, {2, {}}, {"c"}).error,
              "Only tau, tau1 to tau2 and beta can be shared, not c.");
}

TEST(EachAverage, FitsEveryAverageOnItsOwn) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    doc.m_nAverages = doc.m_nAveragesDone = 4;
    const Decay decay{0.1, {1.0}, {500.0}};
    std::mt19937 random(50);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < doc.m_nPoints; ++i) {
            // The last average has no decay at all.
            doc.m_dCurve[r][i] = (r < 3 ? decay.At(doc.m_dTime[i]) : 0.1) + noise(random);
        }
    }
    const EachAverageFits fits = FitEachAverage(doc, {1, {}});
    ASSERT_TRUE(fits.Ok()) << fits.error;
    ASSERT_EQ(fits.averages.size(), 4u);
    for (int r = 0; r < 3; ++r) {
        const ExpFitOutcome& outcome = fits.averages[static_cast<std::size_t>(r)];
        ASSERT_TRUE(outcome.Ok()) << r << ": " << outcome.error;
        EXPECT_FALSE(outcome.fit.weighted);
        const FitValue& tau = outcome.fit.components[0].tau;
        EXPECT_NEAR(tau.value, 500.0, 3 * tau.standardError) << r;
    }
    EXPECT_FALSE(fits.averages[3].Ok());
    EXPECT_EQ(FitEachAverage(doc, {1, {FitWindow{50.0, 5.0}}}).error,
              "The fit window ends at 5 us, before its start at 50 us.");
}

TEST(StretchedFit, FindsTauAndBeta) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    std::mt19937 random(60);
    std::normal_distribution<double> noise(0.0, 0.002);
    // 0.1 + 0.9·exp(−(t/1000)^0.5)
    const auto truth = [](double t) { return 0.1 + 0.9 * std::exp(-std::sqrt(t / 1000.0)); };
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = truth(doc.m_dTime[i]) + noise(random);
    }
    FitRequest request{1, {}};
    request.model = FitModel::Stretched;
    const ExpFitOutcome outcome = FitDocument(doc, request);
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    const ExpFit& fit = outcome.fit;
    EXPECT_EQ(fit.ParameterCount(), 4);
    EXPECT_NEAR(fit.beta.value, 0.5, 3 * fit.beta.standardError);
    EXPECT_NEAR(fit.components[0].tau.value, 1000.0, 3 * fit.components[0].tau.standardError);
    // The amplitude is the decay's height at the first time.
    EXPECT_NEAR(fit.components[0].amplitude.value, 0.9 * std::exp(-std::sqrt(0.01)),
                3 * fit.components[0].amplitude.standardError);
    for (double t : {10.0, 1000.0, 1e5}) {
        EXPECT_NEAR(fit.Evaluate(t), truth(t), 0.002) << t;
    }

    request.components = 2;
    EXPECT_EQ(FitDocument(doc, request).error,
              "The stretched exponential has one component, not 2.");
    request.components = 1;
    doc.m_dTime[0] = -1.0;
    EXPECT_EQ(FitDocument(doc, request).error,
              "The stretched exponential needs times from zero on; the window holds -1 us.");
}

}  // namespace
