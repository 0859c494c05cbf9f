#include "analysis/fit_covariance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// How much of a parameter's unit direction may lie in the null space before
// it counts as undetermined (as a squared length; a determined parameter's
// share is rounding).
constexpr double kNullShare = 1e-8;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The triangle of a QR decomposition of a (columns × columns when it has no
// more rows than columns, padded with zero rows first): the singular values
// and right singular vectors of the whole, at the cost of a small matrix.
MatrixXd Triangle(const MatrixXd& a) {
    const Index columns = a.cols();
    if (columns == 0) {
        return MatrixXd(0, 0);
    }
    if (a.rows() > columns) {
        const Eigen::HouseholderQR<MatrixXd> qr(a);
        return qr.matrixQR().topRows(columns).triangularView<Eigen::Upper>();
    }
    MatrixXd square = MatrixXd::Zero(columns, columns);
    square.topRows(a.rows()) = a;
    const Eigen::HouseholderQR<MatrixXd> qr(square);
    return qr.matrixQR().triangularView<Eigen::Upper>();
}

// A triangle T's pseudo-inverse of TᵀT from its singular values, those at
// most threshold·(the largest) counted as zero.
struct TriangleInverse {
    MatrixXd inverse;
    VectorXd nullShare;  // per column: the squared length of its part in the null space
    MatrixXd nullRight;  // the right singular vectors of the null space, by column
    // With the left singular vectors (withLeft): T⁺·b, and the part of b
    // (rows) outside T's range as rows, for the b given.
    MatrixXd solved;
    MatrixXd outside;
};

// The singular values of a matrix of dimension (the larger of rows and
// columns of the whole) that are at most dimension·ε times the largest
// count as zero.
TriangleInverse Invert(const MatrixXd& triangle, double dimension,
                       const MatrixXd* right = nullptr) {
    const Index count = triangle.cols();
    TriangleInverse result;
    result.inverse = MatrixXd::Zero(count, count);
    result.nullShare = VectorXd::Zero(count);
    result.nullRight.resize(count, 0);
    if (right) {
        result.solved = MatrixXd::Zero(count, right->cols());
        result.outside.resize(0, right->cols());
    }
    if (count == 0) {
        return result;
    }
    const unsigned options = right ? Eigen::ComputeFullV | Eigen::ComputeFullU
                                   : static_cast<unsigned>(Eigen::ComputeFullV);
    const Eigen::JacobiSVD<MatrixXd> svd(triangle, options);
    const VectorXd& singular = svd.singularValues();
    const MatrixXd& v = svd.matrixV();
    const double largest = singular.size() > 0 ? singular[0] : 0.0;
    const double threshold = largest * dimension * std::numeric_limits<double>::epsilon();
    for (Index j = 0; j < count; ++j) {
        const double s = j < singular.size() ? singular[j] : 0.0;
        if (s > threshold) {
            result.inverse += v.col(j) * v.col(j).transpose() / (s * s);
            if (right) {
                result.solved += v.col(j) * (svd.matrixU().col(j).transpose() * *right) / s;
            }
            continue;
        }
        result.nullShare += v.col(j).cwiseAbs2();
        result.nullRight.conservativeResize(Eigen::NoChange, result.nullRight.cols() + 1);
        result.nullRight.rightCols(1) = v.col(j);
        if (right) {
            result.outside.conservativeResize(result.outside.rows() + 1, Eigen::NoChange);
            result.outside.bottomRows(1) = svd.matrixU().col(j).transpose() * *right;
        }
    }
    return result;
}

VectorXd Divisors(const VectorXd& lengths) {
    return (lengths.array() > 0).select(lengths, 1.0);
}

}  // namespace

BlockCovariance::BlockCovariance(Index sharedCount)
    : m_sharedCount(sharedCount),
      m_parameters(sharedCount),
      m_sharedSquares(VectorXd::Zero(sharedCount)) {}

void BlockCovariance::AddBlock(const MatrixXd& own, const MatrixXd& shared) {
    Block block;
    block.rows = own.rows();
    const Index l = own.cols();
    const VectorXd norms = own.colwise().norm().transpose();
    block.divisors = Divisors(norms);
    MatrixXd columns(own.rows(), l + m_sharedCount);
    columns << own * block.divisors.cwiseInverse().asDiagonal(), shared;
    const MatrixXd triangle = Triangle(columns);
    block.r11 = triangle.topLeftCorner(l, l);
    block.r12 = triangle.topRightCorner(l, m_sharedCount);
    block.r22 = triangle.bottomRightCorner(m_sharedCount, m_sharedCount);
    // The triangle's columns are as long as J's.
    m_sharedSquares += triangle.rightCols(m_sharedCount).colwise().squaredNorm().transpose();
    block.undetermined.assign(static_cast<std::size_t>(l), false);
    for (Index j = 0; j < l; ++j) {
        block.undetermined[static_cast<std::size_t>(j)] = norms[j] == 0;
    }
    m_rows += own.rows();
    m_parameters += l;
    m_blocks.push_back(std::move(block));
}

void BlockCovariance::Solve(double variance) {
    const auto dimension = static_cast<double>(std::max(m_rows, m_parameters));
    m_sharedDivisors = Divisors(m_sharedSquares.cwiseSqrt());
    const auto sharedScale = m_sharedDivisors.cwiseInverse().asDiagonal();

    // Each block's own part, and what its own parameters leave of the shared
    // columns, stacked.
    std::vector<MatrixXd> rest;
    Index restRows = 0;
    std::vector<VectorXd> ownNull;
    for (Block& block : m_blocks) {
        const MatrixXd r12 = block.r12 * sharedScale;
        TriangleInverse own = Invert(block.r11, dimension, m_sharedCount > 0 ? &r12 : nullptr);
        block.ownInverse = std::move(own.inverse);
        ownNull.push_back(std::move(own.nullShare));
        block.follow = m_sharedCount > 0 ? std::move(own.solved) : MatrixXd(block.r11.rows(), 0);
        if (m_sharedCount > 0) {
            rest.push_back(std::move(own.outside));
            rest.push_back(block.r22 * sharedScale);
            restRows += rest[rest.size() - 2].rows() + m_sharedCount;
        }
    }
    MatrixXd stacked(restRows, m_sharedCount);
    Index row = 0;
    for (const MatrixXd& part : rest) {
        stacked.middleRows(row, part.rows()) = part;
        row += part.rows();
    }
    const TriangleInverse shared = Invert(Triangle(stacked), dimension);
    m_shared = variance * shared.inverse;
    m_variance = variance;

    // The null space of the shared columns, lifted into the whole: a null
    // direction w of the shared parameters moves each block's own ones by
    // −G·w. Its vectors are orthonormal in the shared parameters only, so
    // the shares are taken through the inverse of their Gram matrix in the
    // whole.
    const MatrixXd& w = shared.nullRight;
    MatrixXd gram = MatrixXd::Identity(w.cols(), w.cols());
    std::vector<MatrixXd> lifted;
    for (const Block& block : m_blocks) {
        lifted.push_back(block.follow * w);
        gram += lifted.back().transpose() * lifted.back();
    }
    const MatrixXd gramInverse = w.cols() > 0 ? MatrixXd(gram.inverse()) : gram;
    const auto share = [&](const VectorXd& part) { return part.dot(gramInverse * part); };
    m_sharedUndetermined.assign(static_cast<std::size_t>(m_sharedCount), false);
    for (Index j = 0; j < m_sharedCount; ++j) {
        m_sharedUndetermined[static_cast<std::size_t>(j)] =
            m_sharedSquares[j] == 0 || (w.cols() > 0 && share(w.row(j).transpose()) > kNullShare);
    }
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        Block& block = m_blocks[b];
        block.followed = block.follow * m_shared;
        for (Index j = 0; j < block.follow.rows(); ++j) {
            const double nullShare =
                ownNull[b][j] + (w.cols() > 0 ? share(lifted[b].row(j).transpose()) : 0.0);
            if (nullShare > kNullShare) {
                block.undetermined[static_cast<std::size_t>(j)] = true;
            }
        }
    }
}

double BlockCovariance::Divisor(const Position& position) const {
    return position.block < 0
               ? m_sharedDivisors[position.index]
               : m_blocks[static_cast<std::size_t>(position.block)].divisors[position.index];
}

bool BlockCovariance::Undetermined(const Position& position) const {
    const auto index = static_cast<std::size_t>(position.index);
    return position.block < 0
               ? m_sharedUndetermined[index]
               : m_blocks[static_cast<std::size_t>(position.block)].undetermined[index];
}

double BlockCovariance::At(const Position& row, const Position& column) const {
    if (Undetermined(row) || Undetermined(column)) {
        return kNan;
    }
    const double rowScale = 1.0 / Divisor(row);
    const double columnScale = 1.0 / Divisor(column);
    if (row.block < 0 && column.block < 0) {
        return rowScale * m_shared(row.index, column.index) * columnScale;
    }
    if (row.block < 0 || column.block < 0) {
        const Position& own = row.block < 0 ? column : row;
        const Position& shared = row.block < 0 ? row : column;
        const Block& block = m_blocks[static_cast<std::size_t>(own.block)];
        return -(rowScale * block.followed(own.index, shared.index) * columnScale);
    }
    const Block& first = m_blocks[static_cast<std::size_t>(row.block)];
    const Block& second = m_blocks[static_cast<std::size_t>(column.block)];
    // The block's own part first, as the pseudo-inverse of one block alone
    // has it, then what the shared parameters add.
    double value =
        row.block == column.block
            ? m_variance * rowScale * first.ownInverse(row.index, column.index) * columnScale
            : 0.0;
    if (m_sharedCount > 0) {
        value += rowScale * first.followed.row(row.index).dot(second.follow.row(column.index)) *
                 columnScale;
    }
    return value;
}
