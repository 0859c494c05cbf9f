// Fits weighted by the spread of a document's averages: the standard errors
// of the points, fits of averages with known noise whose reported standard
// errors cover the truth, and why automatic weighting did not weigh.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/fit_document.h"
#include "analysis/fit_report.h"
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

    void Draw(std::mt19937& random) { Draw(random, doc); }
    void Draw(std::mt19937& random, CWQDDoc& into) const {
        analysistest::FillTimes(into, kPoints, 10.0, 1e6);
        into.m_nAverages = into.m_nAveragesDone = kAverages;
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int i = 0; i < kPoints; ++i) {
            double sum = 0.0;
            for (int r = 0; r < kAverages; ++r) {
                into.m_dCurve[r][i] = truth.At(into.m_dTime[i]) + Sigma(i) * noise(random);
                sum += into.m_dCurve[r][i];
            }
            into.m_dAverage[i] = sum / kAverages;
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

// Automatic weighting that cannot weigh says why: the averages agree at
// some points (a standard error of zero), alone and together; a document of
// too few averages together with weighed ones is named.
TEST_F(WeightedFit, AutomaticWeightsThatCannotBeUsedSayWhy) {
    std::mt19937 random(33);
    Draw(random);
    CWQDDoc weighed;
    Draw(random, weighed);
    // Points 200 to 233 the same in every average: pooled over five points,
    // the standard error is zero at the thirty from 202 to 231.
    for (int i = 200; i <= 233; ++i) {
        for (int r = 1; r < kAverages; ++r) {
            doc.m_dCurve[r][i] = doc.m_dCurve[0][i];
        }
        doc.m_dAverage[i] = doc.m_dCurve[0][i];
    }
    const ExpFitOutcome alone = FitDocument(doc, {2, {}});
    ASSERT_TRUE(alone.Ok()) << alone.error;
    EXPECT_FALSE(alone.fit.weighted);
    const std::string reason = "the averages do not differ at 30 points";
    EXPECT_EQ(alone.fit.unweightedReason, reason);
    const std::vector<FitTableRow> rows = FitTableRows(alone.fit);
    EXPECT_EQ(rows.back().name, "weights");
    EXPECT_EQ(rows.back().value, "none — " + reason);
    const nlohmann::json json = FitToJson(alone.fit);
    EXPECT_EQ(json.at("weights"), "none");
    EXPECT_EQ(json.at("weights_reason"), reason);

    // Outside the agreeing points, or with weights chosen, nothing to say.
    const ExpFitOutcome before = FitDocument(doc, {2, {std::nullopt, doc.m_dTime[190]}});
    ASSERT_TRUE(before.Ok()) << before.error;
    EXPECT_TRUE(before.fit.weighted);
    EXPECT_EQ(before.fit.unweightedReason, "");
    FitRequest none{2, {}};
    none.weighting = FitWeighting::None;
    EXPECT_EQ(FitDocument(doc, none).fit.unweightedReason, "");
    EXPECT_FALSE(FitTableRows(FitDocument(doc, none).fit).back().name == "weights");
    EXPECT_FALSE(FitToJson(FitDocument(doc, none).fit).contains("weights_reason"));

    CWQDDoc two;
    Draw(random, two);
    two.m_nAveragesDone = 2;
    const std::vector<std::string> names{"a.wqd", "b.wqd"};
    struct Case {
        const char* name;
        std::vector<const CWQDDoc*> docs;
        std::string reason;  // empty: weighted, or none could be
    };
    const Case cases[] = {
        {"both weighed", {&weighed, &weighed}, ""},
        {"one whose averages agree", {&weighed, &doc}, "b.wqd: " + reason},
        {"one of two averages", {&two, &weighed}, "a.wqd holds 2 averages"},
        {"both of two averages", {&two, &two}, ""},
    };
    for (const Case& c : cases) {
        const GlobalFitOutcome together = FitDocuments(c.docs, names, {2, {}});
        ASSERT_TRUE(together.Ok()) << c.name << ": " << together.error;
        EXPECT_EQ(together.fit.unweightedReason, c.reason) << c.name;
        EXPECT_EQ(together.fit.weighted, std::string(c.name) == "both weighed") << c.name;
        const std::vector<FitTableRow> global = GlobalFitTableRows(together.fit, names);
        const bool said = std::any_of(global.begin(), global.end(), [&](const FitTableRow& row) {
            return row.name == "weights" && row.value == "none — " + c.reason;
        });
        EXPECT_EQ(said, !c.reason.empty()) << c.name;
        EXPECT_EQ(GlobalFitToJson(together.fit, names).contains("weights_reason"),
                  !c.reason.empty())
            << c.name;
    }
}

}  // namespace
