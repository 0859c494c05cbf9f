/*
 * Turns finished fits into table rows, tab-separated text, JSON and CSV. The tables are built
 * first as rows of strings, and the text forms only join those rows, so both show the same
 * numbers. JSON is built from the fit itself rather than from the rows, which keeps its full
 * precision. Averages fitted one by one are further condensed into a mean and a deviation per
 * column, and global fits list shared parameters apart from each document's own.
 */
#include "analysis/fit_report.h"

#include <algorithm>
#include <cmath>

#include "record/csv_text.h"
#include "record/number_text.h"

namespace {

constexpr int kTableDigits = 6;
// Seventeen significant digits are enough to give back any double exactly when the text is read
// again.
constexpr int kRoundTripDigits = 17;

std::string Number(double value) {
    return FormatSignificant(value, kTableDigits);
}

// The held case is tested first, so a fixed parameter reads "fixed" whatever its standardError
// holds. A free one with an infinite or NaN error reads "undetermined".
std::string ErrorText(const FitValue& value) {
    if (value.fixed) {
        return "fixed";
    }
    return std::isfinite(value.standardError) ? Number(value.standardError) : "undetermined";
}

// The rows of the parameters, their names followed by suffix.
void AddParameterRows(std::vector<FitTableRow>& rows, const ExpFit& fit, const std::string& suffix,
                      bool withTaus) {
    const auto add = [&](const std::string& name, const FitValue& value) {
        rows.push_back({name + suffix, Number(value.value), ErrorText(value)});
    };
    add("c", fit.offset);
    for (std::size_t i = 0; i < fit.components.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        add("A" + number, fit.components[i].amplitude);
        if (withTaus) {
            add("tau" + number + " [us]", fit.components[i].tau);
        }
    }
    // Without withTaus β is left out along with the τ; GlobalFitTableRows then adds those that are
    // not shared itself.
    if (withTaus && fit.model == FitModel::Stretched) {
        add(std::string(kBetaName), fit.beta);
    }
}

// A number, or null when it is not a finite one.
nlohmann::json Num(double value) {
    // The null is put into the value itself, so code that reads the JSON object before it is
    // written out meets null too, not a NaN number.
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

// The "fixed" key is present for held parameters only; a reader must take its absence as free. A
// null standard error alone does not tell the two apart, since an undetermined free parameter has
// one as well.
nlohmann::json ValueJson(const FitValue& value) {
    if (value.fixed) {
        return {{"value", Num(value.value)}, {"standard_error", nullptr}, {"fixed", true}};
    }
    return {{"value", Num(value.value)}, {"standard_error", Num(value.standardError)}};
}

const char* WeightsWord(bool weighted) {
    return weighted ? "standard_error_of_mean" : "none";
}

// The row that says why automatic weighting weighed nothing, if it did not.
void AddUnweightedRow(std::vector<FitTableRow>& rows, const std::string& reason) {
    if (!reason.empty()) {
        rows.push_back({"weights", FitUnweightedText(reason), ""});
    }
}

// The key is left out, not set to null or an empty string, when there is no reason to give.
void AddUnweightedKey(nlohmann::json& json, const std::string& reason) {
    if (!reason.empty()) {
        json["weights_reason"] = reason;
    }
}

// The matrix of a FitCovariance or a GlobalFitCovariance.
template <typename Covariance>
nlohmann::json CovarianceJson(const Covariance& covariance) {
    nlohmann::json matrix = nlohmann::json::array();
    const std::size_t n = covariance.names.size();
    for (std::size_t r = 0; r < n; ++r) {
        nlohmann::json row = nlohmann::json::array();
        for (std::size_t c = 0; c < n; ++c) {
            row.push_back(Num(covariance.At(r, c)));
        }
        matrix.push_back(row);
    }
    return {{"parameters", covariance.names}, {"matrix", matrix}};
}

// The columns of the table of each average's fit, by name, and their values.
std::vector<std::pair<std::string, double>> EachColumns(const ExpFit& fit) {
    std::vector<std::pair<std::string, double>> columns{{"c", fit.offset.value}};
    for (std::size_t i = 0; i < fit.components.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        columns.emplace_back("A" + number, fit.components[i].amplitude.value);
        columns.emplace_back("tau" + number + " [us]", fit.components[i].tau.value);
    }
    if (fit.model == FitModel::Stretched) {
        columns.emplace_back(kBetaName, fit.beta.value);
    }
    columns.emplace_back("residual RMS", fit.residualRms);
    columns.emplace_back("R squared", fit.rSquared);
    return columns;
}

// The mean and the standard deviation of each column over the fitted
// averages; empty without any.
struct ColumnSpread {
    std::vector<std::string> names;
    std::vector<double> mean;
    std::vector<double> deviation;
};
// Gathers the values column by column, then reduces each column. Failed averages are skipped, so
// they count neither in the sums nor in the divisor. The three vectors of the result have equal
// lengths and share their index.
ColumnSpread Spread(const EachAverageFits& fits) {
    ColumnSpread spread;
    std::vector<std::vector<double>> values;
    for (const ExpFitOutcome& outcome : fits.averages) {
        if (!outcome.Ok()) {
            continue;
        }
        const auto columns = EachColumns(outcome.fit);
        // The first fitted average sets the names and the number of columns. Later ones are
        // matched by position alone, so all fits must have the same model and number of
        // components.
        if (spread.names.empty()) {
            for (const auto& [name, value] : columns) {
                spread.names.push_back(name);
            }
            values.resize(columns.size());
        }
        for (std::size_t j = 0; j < columns.size(); ++j) {
            values[j].push_back(columns[j].second);
        }
    }
    for (const std::vector<double>& column : values) {
        double sum = 0.0;
        for (double v : column) {
            sum += v;
        }
        // The size is at least 1 here: columns come into being only with a fitted average, which
        // at once puts a value in each.
        const double mean = sum / static_cast<double>(column.size());
        double squares = 0.0;
        for (double v : column) {
            squares += (v - mean) * (v - mean);
        }
        spread.mean.push_back(mean);
        // Sample standard deviation with n − 1. Values 2, 4 and 6 have the mean 4 and squares
        // summing to 8, so the deviation is √(8/2) = 2. One value alone has no spread to estimate
        // and gives NaN, which becomes null in the JSON.
        spread.deviation.push_back(column.size() > 1
                                       ? std::sqrt(squares / static_cast<double>(column.size() - 1))
                                       : std::numeric_limits<double>::quiet_NaN());
    }
    return spread;
}

std::string CsvNumber(double value) {
    return FormatSignificant(value, kRoundTripDigits);
}

// One line per point of t, so y must be at least as long. The key is put in front as it stands and
// must bring its own comma; an empty key gives lines without a first column. The residual is in
// the units of the data, not weighted.
std::string CsvLines(const std::string& key, std::span<const double> t, std::span<const double> y,
                     const ExpFit& fit) {
    std::string text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double model = fit.Evaluate(t[i]);
        text += key + CsvNumber(t[i]) + ',' + CsvNumber(y[i]) + ',' + CsvNumber(model) + ',' +
                CsvNumber(y[i] - model) + '\n';
    }
    return text;
}

constexpr const char* kCurveHeader = "time_us,data,fit,residual\n";

}  // namespace

std::vector<std::string> FitTableHeader() {
    return {"parameter", "value", "standard error"};
}

std::vector<FitTableRow> FitTableRows(const ExpFit& fit) {
    std::vector<FitTableRow> rows;
    AddParameterRows(rows, fit, "", true);
    rows.push_back({"points", std::to_string(fit.points), ""});
    rows.push_back({"residual RMS", Number(fit.residualRms), ""});
    rows.push_back({"R squared", Number(fit.rSquared), ""});
    rows.push_back({"AIC", Number(fit.aic), ""});
    rows.push_back({"time of the amplitudes [us]", Number(fit.amplitudeTime), ""});
    // The table drops this row for an unweighted fit, whereas the JSON keeps its key.
    if (fit.weighted) {
        rows.push_back({"chi2 per dof", Number(fit.chiSquaredPerDof), ""});
    }
    AddUnweightedRow(rows, fit.unweightedReason);
    return rows;
}

std::string FitUnweightedText(const std::string& reason) {
    return "none — " + reason;
}

// Takes any rows in the three-column form, so single and global fits share the header and the
// layout. Statistics have an empty third cell, and their lines still end with the tab before it.
std::string FitRowsText(const std::vector<FitTableRow>& rows) {
    const auto line = [](const std::string& a, const std::string& b, const std::string& c) {
        return a + '\t' + b + '\t' + c + '\n';
    };
    const std::vector<std::string> header = FitTableHeader();
    std::string text = line(header[0], header[1], header[2]);
    for (const FitTableRow& row : rows) {
        text += line(row.name, row.value, row.standardError);
    }
    return text;
}

std::string FitTableText(const ExpFit& fit) {
    return FitRowsText(FitTableRows(fit));
}

nlohmann::json FitToJson(const ExpFit& fit) {
    // An explicit array, so that a fit without components gives [] and not null.
    nlohmann::json terms = nlohmann::json::array();
    for (const ExpComponent& component : fit.components) {
        terms.push_back(
            {{"amplitude", ValueJson(component.amplitude)}, {"tau_us", ValueJson(component.tau)}});
    }
    nlohmann::json json = {{"components", fit.components.size()},
                           {"points", fit.points},
                           {"window_us", {{"from", Num(fit.fromTime)}, {"to", Num(fit.toTime)}}},
                           {"offset", ValueJson(fit.offset)},
                           {"terms", terms},
                           {"residual_rms", Num(fit.residualRms)},
                           {"r_squared", Num(fit.rSquared)},
                           {"aic", Num(fit.aic)},
                           {"model", FitModelName(fit.model)},
                           {"amplitude_time_us", Num(fit.amplitudeTime)},
                           {"weights", WeightsWord(fit.weighted)},
                           {"chi_squared_per_dof", Num(fit.chiSquaredPerDof)},
                           {"covariance", CovarianceJson(fit.covariance)}};
    // The "beta" key exists for the stretched model only; readers should look at "model" before
    // asking for it.
    if (fit.model == FitModel::Stretched) {
        json["beta"] = ValueJson(fit.beta);
    }
    AddUnweightedKey(json, fit.unweightedReason);
    return json;
}

// The rows may differ in length. A failed average has two cells, its number and the reason, and if
// no average was fitted the header and the two closing rows have their first cell only.
std::vector<std::vector<std::string>> EachAverageTableCells(const EachAverageFits& fits) {
    const ColumnSpread spread = Spread(fits);
    const auto row = [](const std::string& first, const std::vector<double>& values) {
        std::vector<std::string> cells{first};
        for (double v : values) {
            cells.push_back(Number(v));
        }
        return cells;
    };
    std::vector<std::vector<std::string>> rows{{"average"}};
    rows.front().insert(rows.front().end(), spread.names.begin(), spread.names.end());
    for (std::size_t r = 0; r < fits.averages.size(); ++r) {
        const ExpFitOutcome& outcome = fits.averages[r];
        std::vector<double> values;
        if (outcome.Ok()) {
            for (const auto& [name, value] : EachColumns(outcome.fit)) {
                values.push_back(value);
            }
        }
        // Numbered by position among all averages, failed ones included: if the second of three
        // fails, the rows are still 1, 2 and 3.
        rows.push_back(row(std::to_string(r + 1), values));
        if (!outcome.Ok()) {
            rows.back().push_back(outcome.error);
        }
    }
    rows.push_back(row("mean", spread.mean));
    rows.push_back(row("standard deviation", spread.deviation));
    return rows;
}

std::string EachAverageTableText(const EachAverageFits& fits) {
    std::string text;
    for (const std::vector<std::string>& row : EachAverageTableCells(fits)) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            text += (c > 0 ? "\t" : "") + row[c];
        }
        text += '\n';
    }
    return text;
}

nlohmann::json EachAverageToJson(const EachAverageFits& fits) {
    nlohmann::json averages = nlohmann::json::array();
    for (std::size_t r = 0; r < fits.averages.size(); ++r) {
        const ExpFitOutcome& outcome = fits.averages[r];
        // A failed average keeps its entry, with "error" in place of the fit's keys, so the array
        // has one entry per average and its order matches the table's rows.
        nlohmann::json entry =
            outcome.Ok() ? FitToJson(outcome.fit) : nlohmann::json{{"error", outcome.error}};
        entry["average"] = r + 1;
        averages.push_back(entry);
    }
    const ColumnSpread spread = Spread(fits);
    // Explicit objects, so that both are {} and not null when no average was fitted.
    nlohmann::json mean = nlohmann::json::object();
    nlohmann::json deviation = nlohmann::json::object();
    for (std::size_t j = 0; j < spread.names.size(); ++j) {
        mean[spread.names[j]] = Num(spread.mean[j]);
        deviation[spread.names[j]] = Num(spread.deviation[j]);
    }
    return {{"averages", averages}, {"mean", mean}, {"standard_deviation", deviation}};
}

// The names go with the curves by index, so there must be at least one per curve. For documents
// a.wqd and b.wqd with only tau1 of two shared, the rows begin "tau1 [us]", "c [a.wqd]", "A1
// [a.wqd]", "A2 [a.wqd]", "tau2 [us] [a.wqd]", and b.wqd's own follow likewise.
std::vector<FitTableRow> GlobalFitTableRows(const GlobalFit& fit,
                                            const std::vector<std::string>& names) {
    std::vector<FitTableRow> rows;
    if (fit.curves.empty()) {
        return rows;
    }
    // The shared τ and β are shown once, first.
    const ExpFit& first = fit.curves.front();
    // Compares the plain parameter name, without the unit or the document suffix that the row
    // titles carry.
    const auto isShared = [&](const std::string& name) {
        return std::find(fit.shared.begin(), fit.shared.end(), name) != fit.shared.end();
    };
    std::vector<bool> sharedTau;
    for (std::size_t i = 0; i < first.components.size(); ++i) {
        // TauName is given the index from 0, while the row titles count from 1. The flags are
        // sized by the first curve and read again for each curve below, so no curve may have more
        // components than the first.
        sharedTau.push_back(isShared(TauName(static_cast<int>(i))));
        if (sharedTau.back()) {
            // The first curve's value and error stand for all curves, as a shared parameter is one
            // variable of the fit.
            rows.push_back({"tau" + std::to_string(i + 1) + " [us]",
                            Number(first.components[i].tau.value),
                            ErrorText(first.components[i].tau)});
        }
    }
    const bool sharedBeta = isShared(std::string(kBetaName));
    if (sharedBeta) {
        rows.push_back({std::string(kBetaName), Number(first.beta.value), ErrorText(first.beta)});
    }
    for (std::size_t d = 0; d < fit.curves.size(); ++d) {
        const ExpFit& curve = fit.curves[d];
        const std::string suffix = " [" + names[d] + "]";
        AddParameterRows(rows, curve, suffix, false);
        for (std::size_t i = 0; i < curve.components.size(); ++i) {
            if (!sharedTau[i]) {
                rows.push_back({"tau" + std::to_string(i + 1) + " [us]" + suffix,
                                Number(curve.components[i].tau.value),
                                ErrorText(curve.components[i].tau)});
            }
        }
        // Tested per curve, as an exponential fit has no β worth a row.
        if (curve.model == FitModel::Stretched && !sharedBeta) {
            rows.push_back(
                {std::string(kBetaName) + suffix, Number(curve.beta.value), ErrorText(curve.beta)});
        }
    }
    rows.push_back({"points", std::to_string(fit.points), ""});
    rows.push_back({"AIC", Number(fit.aic), ""});
    if (fit.weighted) {
        rows.push_back({"chi2 per dof", Number(fit.chiSquaredPerDof), ""});
    }
    AddUnweightedRow(rows, fit.unweightedReason);
    for (std::size_t d = 0; d < fit.curves.size(); ++d) {
        const std::string suffix = " [" + names[d] + "]";
        rows.push_back({"residual RMS" + suffix, Number(fit.curves[d].residualRms), ""});
        rows.push_back({"R squared" + suffix, Number(fit.curves[d].rSquared), ""});
        rows.push_back(
            {"time of the amplitudes [us]" + suffix, Number(fit.curves[d].amplitudeTime), ""});
    }
    return rows;
}

std::string GlobalFitTableText(const GlobalFit& fit, const std::vector<std::string>& names) {
    return FitRowsText(GlobalFitTableRows(fit, names));
}

// Each document's entry is a full FitToJson, so shared τ and β appear again in every one, unlike
// in the table. The outer "points", "aic" and "covariance" are those of the whole fit. names must
// have an entry for each curve.
nlohmann::json GlobalFitToJson(const GlobalFit& fit, const std::vector<std::string>& names) {
    nlohmann::json documents = nlohmann::json::array();
    for (std::size_t d = 0; d < fit.curves.size(); ++d) {
        nlohmann::json document = FitToJson(fit.curves[d]);
        document["file"] = names[d];
        documents.push_back(document);
    }
    nlohmann::json json = {{"documents", documents},
                           {"shared", fit.shared},
                           {"points", fit.points},
                           {"parameters", fit.parameters},
                           {"aic", Num(fit.aic)},
                           {"weights", WeightsWord(fit.weighted)},
                           {"chi_squared_per_dof", Num(fit.chiSquaredPerDof)},
                           {"covariance", CovarianceJson(fit.covariance)}};
    AddUnweightedKey(json, fit.unweightedReason);
    return json;
}

std::string FitCurveCsv(std::span<const double> t, std::span<const double> y, const ExpFit& fit) {
    return kCurveHeader + CsvLines("", t, y, fit);
}

// The header is written once, with the key's title before the usual columns, and the fits follow
// one after another in the order given. Each fit pointer is dereferenced without a test, so it
// must be set and its fit must outlive the call.
std::string FitCurvesCsv(const std::string& keyTitle, const std::vector<NamedFitPoints>& fits) {
    std::string text = keyTitle + ',' + kCurveHeader;
    for (const NamedFitPoints& named : fits) {
        // The name is quoted before the comma is added; the other way round, that comma would
        // become part of the field.
        text += CsvLines(CsvField(named.name) + ',', named.points.t, named.points.y, *named.fit);
    }
    return text;
}
