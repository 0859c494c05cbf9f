// The covariance of a fit's parameters, block by block: equal to the
// pseudo-inverse of the whole Jacobian's normal matrix, computed here
// densely; the parameters along an undetermined direction have none, every
// other keeps the one it has without that direction.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/fit_covariance.h"
#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Position = BlockCovariance::Position;

// A Jacobian of blocks: each block's own columns and the shared ones.
struct Blocks {
    std::vector<MatrixXd> own;
    std::vector<MatrixXd> shared;

    // The whole matrix: the blocks' own columns side by side, the shared last.
    MatrixXd Whole() const {
        Index rows = 0;
        Index columns = shared.front().cols();
        for (const MatrixXd& block : own) {
            rows += block.rows();
            columns += block.cols();
        }
        MatrixXd whole = MatrixXd::Zero(rows, columns);
        Index row = 0;
        Index column = 0;
        for (std::size_t b = 0; b < own.size(); ++b) {
            whole.block(row, column, own[b].rows(), own[b].cols()) = own[b];
            whole.block(row, columns - shared[b].cols(), shared[b].rows(), shared[b].cols()) =
                shared[b];
            row += own[b].rows();
            column += own[b].cols();
        }
        return whole;
    }

    // Each column of the whole as a block's position.
    std::vector<Position> Positions() const {
        std::vector<Position> positions;
        for (std::size_t b = 0; b < own.size(); ++b) {
            for (Index j = 0; j < own[b].cols(); ++j) {
                positions.push_back({static_cast<int>(b), j});
            }
        }
        for (Index j = 0; j < shared.front().cols(); ++j) {
            positions.push_back({-1, j});
        }
        return positions;
    }

    BlockCovariance Covariance(double variance) const {
        BlockCovariance covariance(shared.front().cols());
        for (std::size_t b = 0; b < own.size(); ++b) {
            covariance.AddBlock(own[b], shared[b]);
        }
        covariance.Solve(variance);
        return covariance;
    }
};

// Random blocks of rows × ownColumns and rows × sharedColumns, their
// columns of lengths over several decades.
Blocks RandomBlocks(int blocks, Index rows, Index ownColumns, Index sharedColumns, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const auto draw = [&](Index r, Index c) {
        MatrixXd m(r, c);
        for (Index j = 0; j < c; ++j) {
            const double scale = std::pow(10.0, static_cast<double>((j * 3 + seed) % 7) - 3);
            for (Index i = 0; i < r; ++i) {
                m(i, j) = scale * normal(random);
            }
        }
        return m;
    };
    Blocks result;
    for (int b = 0; b < blocks; ++b) {
        result.own.push_back(draw(rows, ownColumns));
        result.shared.push_back(draw(rows, sharedColumns));
    }
    return result;
}

// variance·(JᵀJ)⁺ of the whole, from the singular values of its columns
// scaled to unit length.
MatrixXd DensePseudoInverse(const MatrixXd& whole, double variance) {
    const Eigen::VectorXd lengths = whole.colwise().norm().transpose();
    const Eigen::VectorXd divisors = (lengths.array() > 0).select(lengths, 1.0).cwiseInverse();
    const Eigen::JacobiSVD<MatrixXd> svd(whole * divisors.asDiagonal(), Eigen::ComputeThinV);
    const Eigen::VectorXd& s = svd.singularValues();
    MatrixXd inverse = MatrixXd::Zero(whole.cols(), whole.cols());
    for (Index j = 0; j < s.size(); ++j) {
        if (s[j] > s[0] * 1e-10) {
            inverse += svd.matrixV().col(j) * svd.matrixV().col(j).transpose() / (s[j] * s[j]);
        }
    }
    return variance * divisors.asDiagonal() * inverse * divisors.asDiagonal();
}

// Every entry of the blocks' covariance against the dense one, relative to
// the standard errors of its row and column; the undetermined parameters
// (by column of the whole) not a number.
void ExpectEqualToDense(const Blocks& blocks, const std::vector<Index>& undetermined,
                        const char* name) {
    const double variance = 0.3;
    const BlockCovariance covariance = blocks.Covariance(variance);
    const MatrixXd dense = DensePseudoInverse(blocks.Whole(), variance);
    const std::vector<Position> positions = blocks.Positions();
    const auto isUndetermined = [&](Index j) {
        return std::find(undetermined.begin(), undetermined.end(), j) != undetermined.end();
    };
    for (Index r = 0; r < dense.rows(); ++r) {
        for (Index c = 0; c < dense.cols(); ++c) {
            const double value = covariance.At(positions[static_cast<std::size_t>(r)],
                                               positions[static_cast<std::size_t>(c)]);
            if (isUndetermined(r) || isUndetermined(c)) {
                EXPECT_TRUE(std::isnan(value)) << name << " " << r << "," << c;
                continue;
            }
            const double scale = std::sqrt(dense(r, r) * dense(c, c));
            EXPECT_NEAR(value, dense(r, c), 1e-9 * scale) << name << " " << r << "," << c;
        }
    }
}

TEST(FitCovariance, BlocksGiveTheWholePseudoInverse) {
    struct Case {
        const char* name;
        int blocks;
        Index own;
        Index shared;
    };
    const Case cases[] = {
        {"one block, nothing shared", 1, 5, 0},  {"several blocks, nothing shared", 3, 4, 0},
        {"one block, one shared", 1, 3, 1},      {"four blocks, three shared", 4, 4, 3},
        {"twelve blocks, two shared", 12, 3, 2}, {"blocks of shared columns only", 3, 0, 2},
    };
    for (const Case& c : cases) {
        ExpectEqualToDense(RandomBlocks(c.blocks, 30, c.own, c.shared, 7), {}, c.name);
    }
}

TEST(FitCovariance, UndeterminedDirectionsLeaveTheOthersTheirVariances) {
    // Two own columns of the second block moving the model alike: only
    // their sum is seen.
    Blocks pair = RandomBlocks(3, 30, 3, 2, 11);
    pair.own[1].col(2) = 2 * pair.own[1].col(0);
    ExpectEqualToDense(pair, {3, 5}, "an own pair");

    // A shared column that each block's own columns take up: it, and every
    // own parameter that moves with it, are undetermined.
    Blocks taken = RandomBlocks(3, 30, 3, 2, 12);
    for (std::size_t b = 0; b < 3; ++b) {
        taken.shared[b].col(1) = taken.own[b].col(0) - 0.5 * taken.own[b].col(2);
    }
    ExpectEqualToDense(taken, {0, 2, 3, 5, 6, 8, 10}, "a shared one");

    // A column of zeros: undetermined, and nothing else.
    Blocks zero = RandomBlocks(2, 30, 3, 1, 13);
    zero.own[0].col(1).setZero();
    ExpectEqualToDense(zero, {1}, "a zero column");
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
