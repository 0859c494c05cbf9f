// Standard errors where the data leave a direction undetermined: the
// parameters along it have none, every other keeps the one it has without
// that direction.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/fit_covariance.h"
#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

TEST(FitCovariance, AnUndeterminedPairLeavesTheOthersTheirVariances) {
    // Columns x and 2x move the model alike: only x + 2·(second) is seen.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Eigen::MatrixXd full(40, 4);
    for (int r = 0; r < 40; ++r) {
        const double x = uniform(random);
        full.row(r) << x, 2 * x, 1.0, std::sin(5.0 * r);
    }
    Eigen::MatrixXd reduced(40, 3);
    reduced << full.col(0), full.col(2), full.col(3);

    const Eigen::MatrixXd covariance = PseudoInverseCovariance(full, 0.25);
    const Eigen::MatrixXd expected = PseudoInverseCovariance(reduced, 0.25);
    for (int j : {0, 1}) {
        EXPECT_TRUE(std::isnan(covariance(j, j))) << j;
        EXPECT_TRUE(std::isnan(covariance(j, 2))) << j;
    }
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(covariance(2 + r, 2 + c), expected(1 + r, 1 + c),
                        1e-9 * std::abs(expected(1 + r, 1 + c)))
                << r << c;
        }
    }
    EXPECT_GT(covariance(2, 2), 0);
    // A full-rank Jacobian: the ordinary inverse.
    const Eigen::MatrixXd ordinary = 0.25 * (reduced.transpose() * reduced).inverse();
    EXPECT_TRUE(expected.isApprox(ordinary, 1e-9));
}

// Two components held at the same τ: only the sum of their amplitudes is
// seen, so each amplitude is undetermined, while the offset keeps the
// standard error of the one-component fit.
TEST(FitCovariance, AFitWithTwoEqualHeldTausReportsTheRest) {
    const auto doc = analysistest::DecayDocument({0.1, {1.0}, {300.0}}, 0.002, 5);
    FitRequest two{2, {}};
    two.constraints.fixed = {{"tau1", 300.0}, {"tau2", 300.0}};
    const ExpFitOutcome outcome = FitDocument(*doc, two);
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    FitRequest one{1, {}};
    one.constraints.fixed = {{"tau1", 300.0}};
    const ExpFitOutcome single = FitDocument(*doc, one);
    ASSERT_TRUE(single.Ok()) << single.error;

    const ExpFit& fit = outcome.fit;
    for (const ExpComponent& component : fit.components) {
        EXPECT_TRUE(std::isinf(component.amplitude.standardError));
        EXPECT_TRUE(component.tau.fixed);
    }
    EXPECT_NEAR(fit.components[0].amplitude.value + fit.components[1].amplitude.value,
                single.fit.components[0].amplitude.value, 1e-9);
    EXPECT_TRUE(std::isfinite(fit.offset.standardError));
    EXPECT_GT(fit.offset.standardError, 0);
    // One parameter fewer counts in s², as the two amplitudes are one.
    const double dofRatio = std::sqrt((250.0 - 2) / (250.0 - 3));
    EXPECT_NEAR(fit.offset.standardError, single.fit.offset.standardError * dofRatio,
                1e-6 * single.fit.offset.standardError);
    EXPECT_NEAR(fit.offset.value, single.fit.offset.value, 1e-9);
    // The covariance names the free parameters and has nothing for the two.
    ASSERT_EQ(fit.covariance.names, (std::vector<std::string>{"c", "A1", "A2"}));
    EXPECT_TRUE(std::isnan(fit.covariance.At(1, 2)));
    EXPECT_NEAR(fit.covariance.At(0, 0), fit.offset.standardError * fit.offset.standardError,
                1e-9 * fit.covariance.At(0, 0));
}

}  // namespace
