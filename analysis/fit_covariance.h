#pragma once
// The covariance of least-squares parameters from the Jacobian J of the
// model at the optimum: variance·(JᵀJ)⁺, for the Jacobian of a fit of
// several curves. Its rows fall in blocks, one per curve, and each block
// depends on parameters of its own (the curve's offset and amplitudes, a τ
// only it has) and on the parameters every block shares (the shared τ and
// β): an arrow of blocks down the diagonal and a band of shared columns.
//
// The blocks are taken one at a time; the whole J is never formed:
// - Each block's columns, its own ones scaled to unit length, are reduced
//   to a triangle by a QR decomposition: [R11 R12; 0 R22], with R11 for its
//   own parameters. The singular values of R11 give the block's own part of
//   the pseudo-inverse, and G = R11⁺·R12 says how its own parameters follow
//   a change of the shared ones.
// - What the own parameters cannot take up of the shared columns (R22, and
//   the part of R12 outside R11's range) is stacked over the blocks and
//   reduced once more: the Schur complement of the shared parameters, whose
//   pseudo-inverse is their covariance Σ. Their columns are scaled to unit
//   length over all blocks.
// - Then a block's own covariance is its own part plus G·Σ·Gᵀ, its own
//   parameters' covariance with the shared ones −G·Σ, and with another
//   block's own ones G·Σ·G'ᵀ: the whole matrix, entry by entry, from pieces
//   that grow with the number of blocks only.
//
// A singular value below max(rows, columns)·ε times the largest of its
// triangle counts as zero. A parameter whose direction has a part in what J
// cannot see (the null space) cannot be determined from the data: its row
// and column are not a number. Every other parameter is estimable and
// keeps its variance, as if the undetermined ones were not there. With one
// block and nothing shared this is the pseudo-inverse of JᵀJ taken from the
// singular values of its scaled triangle.

#include <Eigen/Dense>
#include <vector>

class BlockCovariance {
public:
    // A parameter: the nth own parameter of a block, or the nth shared one
    // (block -1).
    struct Position {
        int block = -1;
        Eigen::Index index = 0;
    };

    explicit BlockCovariance(Eigen::Index sharedCount);

    // Adds a block: the rows of one curve, differentiated by its own
    // parameters and by the shared ones (sharedCount columns).
    void AddBlock(const Eigen::MatrixXd& own, const Eigen::MatrixXd& shared);
    // Takes the covariance, variance·(JᵀJ)⁺, once every block is added.
    void Solve(double variance);

    // An entry of the covariance; not a number where either parameter is
    // undetermined.
    double At(const Position& row, const Position& column) const;

private:
    struct Block {
        Eigen::Index rows = 0;
        Eigen::VectorXd divisors;  // the own columns' lengths (1 for a zero one)
        Eigen::MatrixXd r11;       // the own triangle, scaled
        Eigen::MatrixXd r12;       // the shared columns' part beside it, unscaled
        Eigen::MatrixXd r22;       // the rest of the shared columns, unscaled
        // After Solve, in scaled units:
        Eigen::MatrixXd ownInverse;  // (R11ᵀR11)⁺
        Eigen::MatrixXd follow;      // G = R11⁺·R12
        Eigen::MatrixXd followed;    // G·Σ
        std::vector<bool> undetermined;
    };

    double Scaled(const Position& row, const Position& column) const;
    double Divisor(const Position& position) const;
    bool Undetermined(const Position& position) const;

    Eigen::Index m_sharedCount;
    Eigen::Index m_rows = 0;
    Eigen::Index m_parameters;
    Eigen::VectorXd m_sharedSquares;  // the shared columns' squared lengths
    std::vector<Block> m_blocks;
    Eigen::VectorXd m_sharedDivisors;
    Eigen::MatrixXd m_shared;  // Σ, scaled
    std::vector<bool> m_sharedUndetermined;
    double m_variance = 0.0;
};
