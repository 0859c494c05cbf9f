// Fits weighted by the spread of a document's averages: the standard errors
// of the points, and fits of averages with known noise whose reported
// standard errors cover the truth.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/fit_document.h"
#include "analysis/fit_weights.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

constexpr int kPoints = 250;

TEST(FitWeights, StandardErrorOfTheMeanAtAnyScale) {
    for (double scale : {1.0, 1e-200, 1e200}) {
        CWQDDoc doc;
        analysistest::FillTimes(doc, kPoints, 10.0, 1e6);
        doc.m_nAveragesDone = 2;
        for (int i = 0; i < kPoints; ++i) {
            // Two averages e apart on either side of the mean: the standard
            // error of their mean is e.
            const double e = scale * 0.01;
            doc.m_dCurve[0][i] = scale * 0.5 + e;
            doc.m_dCurve[1][i] = scale * 0.5 - e;
        }
        const std::vector<double> errors = AverageStandardErrors(doc);
        ASSERT_EQ(errors.size(), std::size_t(kPoints));
        for (double error : errors) {
            EXPECT_NEAR(error / (scale * 0.01), 1.0, 1e-12) << scale;
        }
        doc.m_nAveragesDone = 1;
        EXPECT_TRUE(AverageStandardErrors(doc).empty());
    }
}

// Five averages with noise that grows twentyfold along the record.
class WeightedFit : public ::testing::Test {
protected:
    static constexpr int kAverages = 5;
    const Decay truth{0.05, {0.6, 0.4}, {100.0, 1e4}};

    double Sigma(int i) const {
        return 0.002 + 0.04 * (i / (kPoints - 1.0)) * (i / (kPoints - 1.0));
    }

    void Draw(std::mt19937& random) {
        analysistest::FillTimes(doc, kPoints, 10.0, 1e6);
        doc.m_nAverages = doc.m_nAveragesDone = kAverages;
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int i = 0; i < kPoints; ++i) {
            double sum = 0.0;
            for (int r = 0; r < kAverages; ++r) {
                doc.m_dCurve[r][i] = truth.At(doc.m_dTime[i]) + Sigma(i) * noise(random);
                sum += doc.m_dCurve[r][i];
            }
            doc.m_dAverage[i] = sum / kAverages;
        }
    }

    CWQDDoc doc;
};

TEST_F(WeightedFit, StandardErrorsCoverTheTruth) {
    constexpr int kDraws = 40;
    std::mt19937 random(31);
    double sumSquares = 0.0;
    int within2 = 0;
    int count = 0;
    double chiSquared = 0.0;
    for (int draw = 0; draw < kDraws; ++draw) {
        Draw(random);
        // Five averages: weighted unless asked otherwise.
        const ExpFitOutcome outcome = FitDocument(doc, {2, {}});
        ASSERT_TRUE(outcome.Ok()) << outcome.error;
        ASSERT_TRUE(outcome.fit.weighted);
        chiSquared += outcome.fit.chiSquaredPerDof;
        for (std::size_t i = 0; i < 2; ++i) {
            const FitValue& tau = outcome.fit.components[i].tau;
            const double z = (tau.value - truth.taus[i]) / tau.standardError;
            sumSquares += z * z;
            within2 += std::abs(z) < 2;
            ++count;
        }
    }
    // The errors in standard errors have a spread of about one: neither
    // too small (overconfident) nor too large.
    const double rms = std::sqrt(sumSquares / count);
    EXPECT_GT(rms, 0.7);
    EXPECT_LT(rms, 1.35);
    EXPECT_GE(within2, count * 85 / 100);
    EXPECT_NEAR(chiSquared / kDraws, 1.0, 0.2);
}

TEST_F(WeightedFit, WeightsAsAskedOrSayWhyNot) {
    std::mt19937 random(32);
    Draw(random);
    FitRequest none{2, {}};
    none.weighting = FitWeighting::None;
    const ExpFitOutcome plain = FitDocument(doc, none);
    ASSERT_TRUE(plain.Ok()) << plain.error;
    EXPECT_FALSE(plain.fit.weighted);
    EXPECT_TRUE(std::isnan(plain.fit.chiSquaredPerDof));

    // Two averages: weighted only when asked; one: weights refused.
    doc.m_nAveragesDone = 2;
    EXPECT_FALSE(FitDocument(doc, {2, {}}).fit.weighted);
    FitRequest weighted{2, {}};
    weighted.weighting = FitWeighting::StandardError;
    EXPECT_TRUE(FitDocument(doc, weighted).fit.weighted);
    doc.m_nAveragesDone = 1;
    EXPECT_EQ(FitDocument(doc, weighted).error,
              "Weights need the spread of at least two averages; the document holds 1.");
}

}  // namespace
