#include "analysis/fit_covariance.h"

#include <algorithm>
#include <limits>

namespace {

// How much of a parameter's unit direction may lie in the null space before
// it counts as undetermined (as a squared length; a determined parameter's
// share is rounding).
constexpr double kNullShare = 1e-8;

}  // namespace

Eigen::MatrixXd PseudoInverseCovariance(const Eigen::MatrixXd& jacobian, double variance) {
    const Eigen::Index count = jacobian.cols();
    if (count == 0) {
        // Every parameter held: nothing to vary, nothing to estimate.
        return Eigen::MatrixXd(0, 0);
    }
    Eigen::VectorXd norms = jacobian.colwise().norm().transpose();
    const Eigen::VectorXd divisors = (norms.array() > 0).select(norms, 1.0);
    const Eigen::MatrixXd scaled = jacobian * divisors.cwiseInverse().asDiagonal();

    // The triangle of a QR decomposition has the singular values and right
    // singular vectors of the whole, at the cost of a small matrix.
    Eigen::MatrixXd triangle;
    if (scaled.rows() > count) {
        const Eigen::HouseholderQR<Eigen::MatrixXd> qr(scaled);
        triangle = qr.matrixQR().topRows(count).triangularView<Eigen::Upper>();
    } else {
        triangle = scaled;
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(triangle, Eigen::ComputeFullV);
    const Eigen::VectorXd& singular = svd.singularValues();
    const Eigen::MatrixXd& v = svd.matrixV();
    const double largest = singular.size() > 0 ? singular[0] : 0.0;
    const double threshold = largest * static_cast<double>(std::max(jacobian.rows(), count)) *
                             std::numeric_limits<double>::epsilon();

    Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(count, count);
    Eigen::VectorXd nullShare = Eigen::VectorXd::Zero(count);
    for (Eigen::Index j = 0; j < count; ++j) {
        const double s = j < singular.size() ? singular[j] : 0.0;
        if (s > threshold) {
            inverse += v.col(j) * v.col(j).transpose() / (s * s);
        } else {
            nullShare += v.col(j).cwiseAbs2();
        }
    }
    Eigen::MatrixXd covariance = variance * divisors.cwiseInverse().asDiagonal() * inverse *
                                 divisors.cwiseInverse().asDiagonal();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Eigen::Index j = 0; j < count; ++j) {
        if (norms[j] == 0 || nullShare[j] > kNullShare) {
            covariance.row(j).setConstant(nan);
            covariance.col(j).setConstant(nan);
        }
    }
    return covariance;
}
