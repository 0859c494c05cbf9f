/*
 * Turns a finished ExpFit into a table of strings, tab-separated text or JSON. FitTableRows does
 * the formatting, and FitTableText joins its rows under the header, so both show the same digits.
 * FitToJson bypasses the rows and reads the fit itself, which keeps its numbers unrounded.
 */
#include "analysis/fit_report.h"

#include "record/number_text.h"

namespace {

constexpr int kTableDigits = 6;

std::string Number(double value) {
    return FormatSignificant(value, kTableDigits);
}

FitTableRow ParameterRow(const std::string& name, const FitValue& value) {
    return {name, Number(value.value), Number(value.standardError)};
}

nlohmann::json ValueJson(const FitValue& value) {
    // An infinite standard error stays infinite in the json value and becomes null when the
    // library writes it out as text.
    return {{"value", value.value}, {"standard_error", value.standardError}};
}

}  // namespace

std::vector<std::string> FitTableHeader() {
    return {"parameter", "value", "standard error"};
}

std::vector<FitTableRow> FitTableRows(const ExpFit& fit) {
    std::vector<FitTableRow> rows;
    rows.push_back(ParameterRow("c", fit.offset));
    // Unscale has sorted the components by τ, so A1 and tau1 belong to the fastest decay and each
    // amplitude stands just before its own τ.
    for (std::size_t i = 0; i < fit.components.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        rows.push_back(ParameterRow("A" + number, fit.components[i].amplitude));
        rows.push_back(ParameterRow("tau" + number + " [us]", fit.components[i].tau));
    }
    // The empty third field keeps two tabs in every line of FitTableText, so the columns stay
    // aligned when pasted.
    rows.push_back({"points", std::to_string(fit.points), ""});
    rows.push_back({"residual RMS", Number(fit.residualRms), ""});
    rows.push_back({"R squared", Number(fit.rSquared), ""});
    rows.push_back({"AIC", Number(fit.aic), ""});
    return rows;
}

std::string FitTableText(const ExpFit& fit) {
    const auto line = [](const std::string& a, const std::string& b, const std::string& c) {
        return a + '\t' + b + '\t' + c + '\n';
    };
    const std::vector<std::string> header = FitTableHeader();
    std::string text = line(header[0], header[1], header[2]);
    for (const FitTableRow& row : FitTableRows(fit)) {
        text += line(row.name, row.value, row.standardError);
    }
    return text;
}

nlohmann::json FitToJson(const ExpFit& fit) {
    nlohmann::json terms = nlohmann::json::array();
    for (const ExpComponent& component : fit.components) {
        terms.push_back(
            {{"amplitude", ValueJson(component.amplitude)}, {"tau_us", ValueJson(component.tau)}});
    }
    return {{"components", fit.components.size()},
            {"points", fit.points},
            {"window_us", {{"from", fit.fromTime}, {"to", fit.toTime}}},
            {"offset", ValueJson(fit.offset)},
            {"terms", terms},
            {"residual_rms", fit.residualRms},
            {"r_squared", fit.rSquared},
            {"aic", fit.aic}};
}
