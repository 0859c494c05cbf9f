// The fit's reports: the table, the JSON for scripts (today's keys and the
// new ones), the tables of each average and of documents fitted together,
// and the fitted curve as CSV.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "analysis/fit_report.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

const Decay kTwo{0.05, {0.6, 0.4}, {300.0, 30000.0}};

std::vector<std::string> RowNames(const std::vector<FitTableRow>& rows) {
    std::vector<std::string> names;
    for (const FitTableRow& row : rows) {
        names.push_back(row.name);
    }
    return names;
}

TEST(FitReport, JsonKeepsTodaysKeysAndAddsTheCovariance) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 70);
    FitRequest request{2, {}};
    request.constraints.fixed = {{"c", 0.05}};
    const ExpFitOutcome outcome = FitDocument(*doc, request);
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    const nlohmann::json json = FitToJson(outcome.fit);
    for (const char* key :
         {"components", "points", "window_us", "offset", "terms", "residual_rms", "r_squared",
          "aic", "model", "amplitude_time_us", "weights", "chi_squared_per_dof", "covariance"}) {
        EXPECT_TRUE(json.contains(key)) << key;
    }
    EXPECT_EQ(json.at("model"), "exponentials");
    EXPECT_EQ(json.at("weights"), "none");
    EXPECT_TRUE(json.at("chi_squared_per_dof").is_null());
    EXPECT_EQ(json.at("amplitude_time_us"), 10.0);
    EXPECT_FALSE(json.contains("beta"));
    // The held offset: its value, no standard error.
    EXPECT_EQ(json.at("offset").at("value"), 0.05);
    EXPECT_TRUE(json.at("offset").at("standard_error").is_null());
    EXPECT_EQ(json.at("offset").at("fixed"), true);

    // The covariance of the free parameters; its diagonal is the squares of
    // the standard errors.
    const nlohmann::json& covariance = json.at("covariance");
    const std::vector<std::string> names{"A1", "A2", "tau1", "tau2"};
    EXPECT_EQ(covariance.at("parameters"), names);
    const nlohmann::json& matrix = covariance.at("matrix");
    ASSERT_EQ(matrix.size(), 4u);
    const double tau2Error = json.at("terms")[1].at("tau_us").at("standard_error").get<double>();
    EXPECT_NEAR(matrix[3][3].get<double>(), tau2Error * tau2Error, 1e-9 * tau2Error * tau2Error);
    for (std::size_t r = 0; r < 4; ++r) {
        ASSERT_EQ(matrix[r].size(), 4u);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_DOUBLE_EQ(matrix[r][c].get<double>(), matrix[c][r].get<double>());
        }
    }
}

TEST(FitReport, TableMarksHeldUndeterminedAndWeightedValues) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 71);
    const ExpFitOutcome plain = FitDocument(*doc, {2, {}});
    ASSERT_TRUE(plain.Ok()) << plain.error;
    EXPECT_EQ(RowNames(FitTableRows(plain.fit)),
              (std::vector<std::string>{"c", "A1", "tau1 [us]", "A2", "tau2 [us]", "points",
                                        "residual RMS", "R squared", "AIC",
                                        "time of the amplitudes [us]"}));

    ExpFit fit = plain.fit;
    fit.components[0].tau.fixed = true;
    fit.components[1].amplitude.standardError = std::numeric_limits<double>::infinity();
    fit.weighted = true;
    fit.chiSquaredPerDof = 1.04;
    const std::vector<FitTableRow> rows = FitTableRows(fit);
    EXPECT_EQ(rows[2].standardError, "fixed");
    EXPECT_EQ(rows[3].standardError, "undetermined");
    EXPECT_EQ(rows.back().name, "chi2 per dof");
    EXPECT_EQ(rows.back().value, "1.04");
    EXPECT_TRUE(FitTableText(fit).starts_with("parameter\tvalue\tstandard error\nc\t"));
}

TEST(FitReport, EachAverageGivesARowEachAndTheSpread) {
    CWQDDoc doc;
    analysistest::FillTimes(doc, 250, 10.0, 1e6);
    doc.m_nAveragesDone = 3;
    const double taus[] = {290.0, 300.0, 310.0};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 250; ++i) {
            // Noiseless, but the third average is flat.
            doc.m_dCurve[r][i] = r < 2 ? std::exp(-doc.m_dTime[i] / taus[r]) : 0.5;
        }
    }
    const EachAverageFits fits = FitEachAverage(doc, {1, {}});
    ASSERT_TRUE(fits.Ok()) << fits.error;
    std::istringstream lines(EachAverageTableText(fits));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "average\tc\tA1\ttau1 [us]\tresidual RMS\tR squared");
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("1\t")) << line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("2\t")) << line;
    std::getline(lines, line);
    EXPECT_EQ(line, "3\tThe data are constant in the chosen window.");
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("mean\t")) << line;

    const nlohmann::json json = EachAverageToJson(fits);
    EXPECT_EQ(json.at("averages").size(), 3u);
    EXPECT_EQ(json.at("averages")[2].at("error"), "The data are constant in the chosen window.");
    EXPECT_EQ(json.at("averages")[1].at("average"), 2);
    EXPECT_NEAR(json.at("mean").at("tau1 [us]").get<double>(), 295.0, 1e-6);
    // The standard deviation of 290 and 300.
    EXPECT_NEAR(json.at("standard_deviation").at("tau1 [us]").get<double>(), std::sqrt(50.0), 1e-6);
}

TEST(FitReport, GlobalTableShowsTheSharedTauOnceAndEachDocumentsOwn) {
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    std::vector<const CWQDDoc*> pointers;
    for (unsigned d = 0; d < 2; ++d) {
        docs.push_back(
            analysistest::DecayDocument({0.05, {0.3 + 0.3 * d, 0.4}, {300.0, 30000.0}}, 0.003, d));
        pointers.push_back(docs.back().get());
    }
    const std::vector<std::string> names{"a.wqd", "b.wqd"};
    const GlobalFitOutcome outcome = FitDocuments(pointers, names, {2, {}}, {"tau1"});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    EXPECT_EQ(
        RowNames(GlobalFitTableRows(outcome.fit, names)),
        (std::vector<std::string>{
            "tau1 [us]", "c [a.wqd]", "A1 [a.wqd]", "A2 [a.wqd]", "tau2 [us] [a.wqd]", "c [b.wqd]",
            "A1 [b.wqd]", "A2 [b.wqd]", "tau2 [us] [b.wqd]", "points", "AIC",
            "residual RMS [a.wqd]", "R squared [a.wqd]", "time of the amplitudes [us] [a.wqd]",
            "residual RMS [b.wqd]", "R squared [b.wqd]", "time of the amplitudes [us] [b.wqd]"}));
    const nlohmann::json json = GlobalFitToJson(outcome.fit, names);
    EXPECT_EQ(json.at("shared"), std::vector<std::string>{"tau1"});
    EXPECT_EQ(json.at("documents")[1].at("file"), "b.wqd");
    EXPECT_EQ(json.at("parameters"), 2 * 4 + 1);
    EXPECT_EQ(json.at("covariance").at("parameters").back(), "tau2[2]");
    EXPECT_TRUE(json.at("documents")[0].at("aic").is_null());
}

TEST(FitReport, CurveCsvHoldsDataFitAndResidual) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 72);
    const ExpFitOutcome outcome = FitDocument(*doc, {2, {FitWindow{100.0, std::nullopt}}});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    const FitPoints points = SelectFitPoints(*doc, {100.0, std::nullopt});
    std::istringstream lines(FitCurveCsv(points.t, points.y, outcome.fit));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_us,data,fit,residual");
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        double t = 0, y = 0, model = 0, residual = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &t, &y, &model, &residual), 4)
            << line;
        EXPECT_EQ(t, points.t[count]);
        EXPECT_EQ(y, points.y[count]);
        EXPECT_EQ(model, outcome.fit.Evaluate(t));
        EXPECT_EQ(residual, y - model);
        ++count;
    }
    EXPECT_EQ(count, points.t.size());

    const std::string named = FitCurvesCsv("document", {{"a,b \"1\".wqd", points, &outcome.fit}});
    EXPECT_TRUE(named.starts_with("document,time_us,data,fit,residual\n\"a,b \"\"1\"\".wqd\","))
        << named;
}

}  // namespace
