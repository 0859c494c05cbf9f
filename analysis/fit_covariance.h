#pragma once
// The covariance of least-squares parameters from the Jacobian of the model
// at the optimum: variance·(JᵀJ)⁺, with the pseudo-inverse taken from the
// singular values of J (columns scaled to unit length first, so that the
// parameters' units do not matter). A singular value below
// max(rows, columns)·ε times the largest counts as zero. A parameter whose
// direction has a part in what J cannot see (the null space) cannot be
// determined from the data: its row and column are not a number. Every other
// parameter is estimable and keeps its variance, as if the undetermined ones
// were not there.

#include <Eigen/Dense>

Eigen::MatrixXd PseudoInverseCovariance(const Eigen::MatrixXd& jacobian, double variance);
