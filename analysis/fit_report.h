#pragma once
// A fit's results as a table, for the window, the clipboard and wqdtool: one
// row per parameter (value and standard error), then the statistics (value
// only). Numbers have six significant digits and a decimal point.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/exp_fit.h"

struct FitTableRow {
    std::string name;  // "c", "A1", "tau1 [us]", ..., "points", "residual RMS", ...
    std::string value;
    std::string standardError;  // empty for the statistics
};

// The column titles of the table.
std::vector<std::string> FitTableHeader();
std::vector<FitTableRow> FitTableRows(const ExpFit& fit);

// The header line and the rows, tab-separated, each line ended by a line feed.
std::string FitTableText(const ExpFit& fit);

// The same results for scripts, at full precision:
// {"components", "points", "window_us": {"from", "to"},
//  "offset": {"value", "standard_error"},
//  "terms": [{"amplitude": {...}, "tau_us": {...}}, ...] (increasing τ),
//  "residual_rms", "r_squared", "aic"}.
// A value that is not a finite number (an undetermined standard error) is null.
nlohmann::json FitToJson(const ExpFit& fit);
