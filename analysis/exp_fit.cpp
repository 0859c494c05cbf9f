#include "analysis/exp_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "record/number_text.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Grid points of τ per component count: the search tries every set of k
// distinct grid values, C(G, k) sets.
int GridSize(int components) {
    constexpr int kGrid[] = {0, 64, 40, 24};
    return kGrid[components];
}

// The data in the fit's own units: times measured from the first one and
// divided by the span, values centred and divided by their spread, so that
// every parameter the optimiser sees is of order one.
struct ScaledData {
    VectorXd u;  // (t − t0) / span, from 0 to 1
    VectorXd v;  // (y − mean) / spread
    double t0 = 0.0;
    double span = 1.0;
    double mean = 0.0;
    double spread = 1.0;
};

ScaledData Scale(std::span<const double> t, std::span<const double> y) {
    ScaledData data;
    const Eigen::Index n = static_cast<Eigen::Index>(t.size());
    const Eigen::Map<const VectorXd> tv(t.data(), n);
    const Eigen::Map<const VectorXd> yv(y.data(), n);
    data.t0 = tv.minCoeff();
    data.span = tv.maxCoeff() - data.t0;
    data.mean = yv.mean();
    const double rms = std::sqrt((yv.array() - data.mean).square().mean());
    data.spread = rms > 0 ? rms : 1.0;
    data.u = (tv.array() - data.t0) / data.span;
    data.v = (yv.array() - data.mean) / data.spread;
    return data;
}

// The smallest positive distance between two times, in scaled units: no
// decay much faster than that can be told from a single point.
double SmallestGap(const VectorXd& u) {
    std::vector<double> sorted(u.begin(), u.end());
    std::sort(sorted.begin(), sorted.end());
    double gap = 1.0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (double d = sorted[i] - sorted[i - 1]; d > 0) {
            gap = std::min(gap, d);
        }
    }
    return std::max(gap, 1e-9);
}

// Parameters in scaled units, in the order the optimiser uses:
// [c, B1 … Bk, ln τ1 … ln τk], the model being c + Σ Bi·exp(−u/τi).
struct Model {
    int k = 0;

    double Offset(const VectorXd& p) const { return p[0]; }
    double Weight(const VectorXd& p, int i) const { return p[1 + i]; }
    double Tau(const VectorXd& p, int i) const { return std::exp(p[1 + k + i]); }

    VectorXd Values(const VectorXd& p, const VectorXd& u) const {
        VectorXd f = VectorXd::Constant(u.size(), Offset(p));
        for (int i = 0; i < k; ++i) {
            f.array() += Weight(p, i) * (-u.array() / Tau(p, i)).exp();
        }
        return f;
    }

    MatrixXd Jacobian(const VectorXd& p, const VectorXd& u) const {
        MatrixXd jac(u.size(), 2 * k + 1);
        jac.col(0).setOnes();
        for (int i = 0; i < k; ++i) {
            const double tau = Tau(p, i);
            const VectorXd e = (-u.array() / tau).exp();
            jac.col(1 + i) = e;
            jac.col(1 + k + i) = Weight(p, i) * e.array() * u.array() / tau;
        }
        return jac;
    }
};

// Residuals and Jacobian for Eigen's Levenberg–Marquardt.
struct ResidualFunctor : Eigen::DenseFunctor<double> {
    ResidualFunctor(const Model& model, const ScaledData& data)
        : DenseFunctor(2 * model.k + 1, static_cast<int>(data.u.size())),
          m_model(model),
          m_data(data) {}

    int operator()(const VectorXd& p, VectorXd& residuals) const {
        residuals = m_model.Values(p, m_data.u) - m_data.v;
        return 0;
    }
    int df(const VectorXd& p, MatrixXd& jacobian) const {
        jacobian = m_model.Jacobian(p, m_data.u);
        return 0;
    }

    const Model& m_model;
    const ScaledData& m_data;
};

// The variable-projection search: for every set of k distinct τ from a
// logarithmic grid between the smallest time gap and twice the span, the
// linear parameters by least squares through the Gram matrix of the grid's
// basis functions (computed once), and the set with the least residual sum.
VectorXd GridStart(const Model& model, const ScaledData& data) {
    const int k = model.k;
    const int g = GridSize(k);
    const double lo = std::log(SmallestGap(data.u));
    const double hi = std::log(2.0);
    VectorXd logTau(g);
    for (int j = 0; j < g; ++j) {
        logTau[j] = lo + (hi - lo) * j / (g - 1);
    }
    // Column 0 is the constant, column 1 + j the decay with grid τ j.
    MatrixXd basis(data.u.size(), g + 1);
    basis.col(0).setOnes();
    for (int j = 0; j < g; ++j) {
        basis.col(1 + j) = (-data.u.array() / std::exp(logTau[j])).exp();
    }
    const MatrixXd gram = basis.transpose() * basis;
    const VectorXd projection = basis.transpose() * data.v;
    const double total = data.v.squaredNorm();

    std::vector<int> chosen(static_cast<std::size_t>(k));
    std::vector<int> best;
    VectorXd bestLinear;
    double bestRss = kInfinity;
    Eigen::VectorXi columns(k + 1);
    // Walks the k-subsets of the grid in lexicographic order.
    std::iota(chosen.begin(), chosen.end(), 0);
    while (true) {
        columns[0] = 0;
        for (int i = 0; i < k; ++i) {
            columns[1 + i] = 1 + chosen[static_cast<std::size_t>(i)];
        }
        const MatrixXd normal = gram(columns, columns);
        const VectorXd rhs = projection(columns);
        const VectorXd linear = normal.colPivHouseholderQr().solve(rhs);
        const double rss = total - 2 * linear.dot(rhs) + linear.dot(normal * linear);
        if (std::isfinite(rss) && rss < bestRss) {
            bestRss = rss;
            best = chosen;
            bestLinear = linear;
        }
        int i = k - 1;
        while (i >= 0 && chosen[static_cast<std::size_t>(i)] == g - k + i) {
            --i;
        }
        if (i < 0) {
            break;
        }
        ++chosen[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < k; ++j) {
            chosen[static_cast<std::size_t>(j)] = chosen[static_cast<std::size_t>(j - 1)] + 1;
        }
    }
    VectorXd p(2 * k + 1);
    p.head(k + 1) = bestLinear;
    for (int i = 0; i < k; ++i) {
        p[1 + k + i] = logTau[best[static_cast<std::size_t>(i)]];
    }
    return p;
}

double ResidualSum(const Model& model, const VectorXd& p, const ScaledData& data) {
    return (model.Values(p, data.u) - data.v).squaredNorm();
}

// Levenberg–Marquardt from the grid's best set; the start itself when the
// refinement does not improve on it.
VectorXd Refine(const Model& model, const ScaledData& data, const VectorXd& start) {
    ResidualFunctor functor(model, data);
    Eigen::LevenbergMarquardt<ResidualFunctor> lm(functor);
    lm.setMaxfev(400 * (model.k + 1));
    VectorXd p = start;
    lm.minimize(p);
    const double refined = ResidualSum(model, p, data);
    return std::isfinite(refined) && refined <= ResidualSum(model, start, data) ? p : start;
}

// Covariance of the scaled parameters, s²·(JᵀJ)⁻¹; infinite on the diagonal
// when JᵀJ is singular.
MatrixXd ScaledCovariance(const Model& model, const VectorXd& p, const ScaledData& data) {
    const int count = 2 * model.k + 1;
    const MatrixXd jac = model.Jacobian(p, data.u);
    const double dof = static_cast<double>(data.u.size() - count);
    const double variance = ResidualSum(model, p, data) / dof;
    Eigen::FullPivLU<MatrixXd> lu(jac.transpose() * jac);
    if (!lu.isInvertible()) {
        return MatrixXd::Identity(count, count) * kInfinity;
    }
    return variance * lu.inverse();
}

// The reported parameters θ = [c, A1 … Ak, τ1 … τk] from the scaled ones, and
// the derivative matrix ∂θ/∂p by which their covariance follows:
// c = mean + spread·c', τ = span·exp(ln τ'), A = spread·B·exp(t0/τ).
ExpFit Unscale(const Model& model, const VectorXd& p, const MatrixXd& covariance,
               const ScaledData& data) {
    const int k = model.k;
    const int count = 2 * k + 1;
    VectorXd theta(count);
    MatrixXd derivative = MatrixXd::Zero(count, count);
    theta[0] = data.mean + data.spread * model.Offset(p);
    derivative(0, 0) = data.spread;
    for (int i = 0; i < k; ++i) {
        const double tau = data.span * model.Tau(p, i);
        const double growth = std::exp(data.t0 / tau);
        const double amplitude = data.spread * model.Weight(p, i) * growth;
        theta[1 + i] = amplitude;
        theta[1 + k + i] = tau;
        derivative(1 + i, 1 + i) = data.spread * growth;
        derivative(1 + i, 1 + k + i) = -amplitude * data.t0 / tau;
        derivative(1 + k + i, 1 + k + i) = tau;
    }
    const MatrixXd thetaCovariance = derivative * covariance * derivative.transpose();
    const auto error = [&](int j) {
        const double v = thetaCovariance(j, j);
        return std::isfinite(v) && v >= 0 ? std::sqrt(v) : kInfinity;
    };

    ExpFit fit;
    fit.offset = {theta[0], error(0)};
    for (int i = 0; i < k; ++i) {
        fit.components.push_back(
            {{theta[1 + i], error(1 + i)}, {theta[1 + k + i], error(1 + k + i)}});
    }
    std::sort(
        fit.components.begin(), fit.components.end(),
        [](const ExpComponent& a, const ExpComponent& b) { return a.tau.value < b.tau.value; });
    return fit;
}

void SetStatistics(ExpFit& fit, const Model& model, const VectorXd& p, const ScaledData& data) {
    const auto n = static_cast<double>(data.u.size());
    const double rss = ResidualSum(model, p, data) * data.spread * data.spread;
    const double tss = data.v.squaredNorm() * data.spread * data.spread;
    fit.points = static_cast<int>(data.u.size());
    fit.fromTime = data.t0;
    fit.toTime = data.t0 + data.span;
    fit.residualRms = std::sqrt(rss / n);
    fit.rSquared = 1.0 - rss / tss;
    fit.aic = n * std::log(rss / n) + 2.0 * fit.ParameterCount();
}

std::string CheckInput(std::span<const double> t, std::span<const double> y, int components) {
    if (components < kMinFitComponents || components > kMaxFitComponents) {
        return "A fit takes 1, 2 or 3 components, not " + std::to_string(components) + ".";
    }
    if (t.size() != y.size()) {
        return "The fit needs as many times as values.";
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(y[i])) {
            return "The fit window holds a value that is not a finite number (point " +
                   std::to_string(i + 1) + ", time " + FormatSignificant(t[i], 6) +
                   " us); a fit needs finite values.";
        }
    }
    const int needed = 2 * components + 2;
    if (static_cast<int>(t.size()) < needed) {
        return "Too few points for a fit of " + std::to_string(components) + " component" +
               (components > 1 ? "s" : "") + ": the window holds " + std::to_string(t.size()) +
               " point" + (t.size() == 1 ? "" : "s") + ", the fit needs at least " +
               std::to_string(needed) + ".";
    }
    const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    if (!(*hi > *lo)) {
        return "The times in the fit window do not span an interval.";
    }
    return {};
}

// Values so large that the fit's sums overflow leave results that are not
// numbers: no fit is reported then.
bool ResultsAreFinite(const ExpFit& fit) {
    bool finite = std::isfinite(fit.offset.value) && std::isfinite(fit.residualRms);
    for (const ExpComponent& c : fit.components) {
        finite = finite && std::isfinite(c.amplitude.value) && std::isfinite(c.tau.value);
    }
    return finite;
}

}  // namespace

double ExpFit::Evaluate(double t) const {
    double value = offset.value;
    for (const ExpComponent& c : components) {
        // As exp(ln|A| − t/τ), so that a large amplitude of a fast decay
        // (referred to t = 0) does not overflow before it is damped.
        const double a = c.amplitude.value;
        if (a != 0) {
            value += std::copysign(std::exp(std::log(std::abs(a)) - t / c.tau.value), a);
        }
    }
    return value;
}

ExpFitOutcome FitExponentials(std::span<const double> t, std::span<const double> y,
                              int components) {
    ExpFitOutcome outcome;
    outcome.error = CheckInput(t, y, components);
    if (!outcome.Ok()) {
        return outcome;
    }
    const ScaledData data = Scale(t, y);
    const Model model{components};
    const VectorXd p = Refine(model, data, GridStart(model, data));
    outcome.fit = Unscale(model, p, ScaledCovariance(model, p, data), data);
    SetStatistics(outcome.fit, model, p, data);
    if (!ResultsAreFinite(outcome.fit)) {
        outcome.fit = {};
        outcome.error =
            "The fit's results are not finite numbers: the values are too large to fit.";
    }
    return outcome;
}
