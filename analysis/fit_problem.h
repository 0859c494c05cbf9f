#pragma once
// The inside of the fit (analysis/exp_fit.h): the curves in scaled units,
// where every parameter comes from, and the solution of the linear
// parameters for given τ and β (variable projection).
//
// Scaled units: u = t / T with T the largest |t| of all curves; values
// y' = (y/S1 − m)/S2 with S1 the largest |y| of all curves, m the mean of
// the curve's y/S1 and S2 the largest |y/S1 − m| of all curves; weights
// 1/σ' with σ' = σ/(S1·S2). So τ' = τ/T, c' = (c/S1 − m)/S2, A' = A/(S1·S2).
//
// The free τ and β are the optimiser's variables x: a slot each (shared by
// the curves that share it), held within [lower, upper] as
// ln τ' = lower + (upper − lower)·(1 + sin x)/2, so that no step leaves the
// range.

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

#include "analysis/exp_fit.h"

namespace fitengine {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Where a parameter of a curve comes from: a free variable (linear: the
// curve's own, numbered among its free linear parameters; τ and β: a slot)
// or a fixed value in scaled units.
struct Source {
    int index = -1;  // -1 when fixed
    double fixed = 0.0;
    double given = 0.0;  // a fixed value as the user gave it

    bool IsFixed() const { return index < 0; }
};

// A free τ or β: the logarithm of its scaled value lies in [lower, upper].
struct Slot {
    std::string name;  // "tau2", "beta"
    bool isBeta = false;
    double lower = 0.0;
    double upper = 0.0;
    bool lowerIsUsers = false;  // the user's bound, not the search range's
    bool upperIsUsers = false;

    double LogValue(double x) const;  // ln τ' (or ln β) of the variable
    double VariableOf(double logValue) const;
    double LogValueByVariable(double x) const;  // the derivative of LogValue
};

struct ScaledCurve {
    std::string name;
    VectorXd u;         // t / T
    double u0 = 0.0;    // the first time fitted / T
    VectorXd y;         // scaled values
    VectorXd w;         // 1/σ', or ones
    double centre = 0;  // m
    Source offset;
    std::vector<Source> amplitudes;
    std::vector<Source> taus;  // fixed values as τ'
    Source beta;               // fixed 1 for exponentials
    int freeLinear = 0;
};

struct Problem {
    FitModel model = FitModel::Exponentials;
    int components = 1;
    double timeScale = 1.0;    // T
    double valueScale = 1.0;   // S1
    double spreadScale = 1.0;  // S2
    bool weighted = false;
    bool sortComponents = false;  // the components are interchangeable
    // The range of a free τ the search covers, as ln τ', and its grid's part.
    double searchLower = 0.0;
    double searchUpper = 0.0;
    double gridLower = 0.0;
    double gridUpper = 0.0;
    std::vector<ScaledCurve> curves;
    std::vector<Slot> slots;

    int TotalPoints() const;
    int FreeParameters() const;
    // The physical size of one scaled unit of a value (S1·S2).
    double AmplitudeUnit() const { return valueScale * spreadScale; }
};

// The scaled problem, or the reason why the curves cannot be fitted.
struct ProblemOrError {
    std::optional<Problem> problem;
    std::string error;
};
ProblemOrError BuildProblem(std::span<const FitCurveData> curves, const FitSpec& spec);

// The τ' of each component and β of curve at the variables x.
struct Rates {
    VectorXd tau;
    double beta = 1.0;
};
Rates RatesOf(const Problem& problem, const ScaledCurve& curve, const VectorXd& x);

// The linear parameters of a curve solved for its rates, and what follows.
struct CurveSolution {
    Rates rates;
    MatrixXd decays;       // n × k: component i's decay at each point
    double offset = 0.0;   // c'
    VectorXd amplitudes;   // A' of every component, fixed ones included
    VectorXd residual;     // weighted: w·(y − model)
    MatrixXd freeColumns;  // the weighted columns of the free linear parameters
    Eigen::CompleteOrthogonalDecomposition<MatrixXd> qr;  // of freeColumns

    // The part of v that the free linear parameters cannot take up.
    VectorXd Unexplained(const VectorXd& v) const;
};
CurveSolution SolveCurve(const Problem& problem, const ScaledCurve& curve, const VectorXd& x);

// The decay of one component at every point of curve.
VectorXd DecayColumn(const ScaledCurve& curve, double tau, double beta);
// The weighted model of curve, differentiated by the logarithm of slot's
// value (ln τ' or ln β) with the linear parameters held; zero for a slot
// the curve does not use.
VectorXd ModelByLogSlot(const ScaledCurve& curve, const CurveSolution& solution, int slot);

}  // namespace fitengine
