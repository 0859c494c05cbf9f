#pragma once
// A fit's results as a table, for the window, the clipboard and wqdtool: one
// row per parameter (value and standard error, "fixed" for a held one,
// "undetermined" where the data cannot say), then the statistics (value
// only). Numbers have six significant digits and a decimal point. The same
// results as JSON for scripts, at full precision; a value that is not a
// finite number is null there.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/exp_fit.h"
#include "analysis/fit_document.h"

struct FitTableRow {
    std::string name;  // "c", "A1", "tau1 [us]", ..., "points", "residual RMS", ...
    std::string value;
    std::string standardError;  // empty for the statistics
};

// The column titles of the table.
std::vector<std::string> FitTableHeader();
// The parameters (c, A1, tau1 [us], ..., beta), then points, residual RMS,
// R squared, AIC, the time the amplitudes refer to, weighted χ² per degree
// of freedom and, when automatic weighting weighed nothing, "weights" with
// FitUnweightedText of the reason.
std::vector<FitTableRow> FitTableRows(const ExpFit& fit);
// "none — REASON": the weights of a fit that automatic weighting left
// unweighted, and why.
std::string FitUnweightedText(const std::string& reason);

// The header line and the rows, tab-separated, each line ended by a line feed.
std::string FitTableText(const ExpFit& fit);
std::string FitRowsText(const std::vector<FitTableRow>& rows);

// {"components", "points", "window_us": {"from", "to"},
//  "offset": {"value", "standard_error"},
//  "terms": [{"amplitude": {...}, "tau_us": {...}}, ...],
//  "residual_rms", "r_squared", "aic",
//  "model": "exponentials" or "stretched", "beta": {...} (stretched only),
//  "amplitude_time_us": the time the amplitudes refer to,
//  "weights": "none" or "standard_error_of_mean", "chi_squared_per_dof"
//  (null unweighted), "weights_reason": why automatic weighting weighed
//  nothing (only then),
//  "covariance": {"parameters": ["c", "A1", "tau1", ...], "matrix": [[...]]}}.
// A held parameter's value has "fixed": true and a null standard error; the
// covariance holds the free parameters only, τ in µs.
nlohmann::json FitToJson(const ExpFit& fit);

// The fits of each average as rows of cells: a header (average, then the
// parameters, residual RMS and R squared), one row per average (the reason
// in the second cell when it has no fit), then the mean and the standard
// deviation of each column over the averages fitted.
std::vector<std::vector<std::string>> EachAverageTableCells(const EachAverageFits& fits);
// The same, tab-separated, each line ended by a line feed.
std::string EachAverageTableText(const EachAverageFits& fits);
// {"averages": [FitToJson of each, or {"error": reason}, with "average": N],
//  "mean": {...}, "standard_deviation": {...}} by the table's column names.
nlohmann::json EachAverageToJson(const EachAverageFits& fits);

// A fit of several documents, named by names: the shared parameters, then
// each document's own ("c [a.wqd]", ...), then the statistics of the whole
// and each document's residual RMS and R squared.
std::vector<FitTableRow> GlobalFitTableRows(const GlobalFit& fit,
                                            const std::vector<std::string>& names);
std::string GlobalFitTableText(const GlobalFit& fit, const std::vector<std::string>& names);
// {"documents": [FitToJson of each document's fit with "file": name],
//  "shared": the shared τ and β, "points", "parameters", "aic", "weights",
//  "chi_squared_per_dof", "covariance": {...} (c[1], A1[1], ..., tau1),
//  "weights_reason" (only when automatic weighting weighed nothing)}.
nlohmann::json GlobalFitToJson(const GlobalFit& fit, const std::vector<std::string>& names);

// The fitted points as CSV: "time_us,data,fit,residual" and one line per
// point (data minus fit), at 17 significant digits.
std::string FitCurveCsv(std::span<const double> t, std::span<const double> y, const ExpFit& fit);
// Several fits in one CSV, a first column ("document", "average") naming
// whose each line is (quoted when the name holds a comma, a quote or a line
// break).
struct NamedFitPoints {
    std::string name;
    FitPoints points;
    const ExpFit* fit;
};
std::string FitCurvesCsv(const std::string& keyTitle, const std::vector<NamedFitPoints>& fits);
