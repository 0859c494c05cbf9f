// wqdtool fit, run as the built program: the table and the JSON of a fit,
// the window, held and bounded parameters (every one of them too), each
// average, several documents together, the fitted curve as CSV, the
// refusals and the usage errors.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "analysis/fit_document.h"
#include "analysis/fit_report.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/analysis/synthetic_decay.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using analysistest::Decay;

// Each test starts from one synthetic decay, held in memory as doc and saved as decay.wqd. The
// built program reads the file, while the test calls the analysis functions on doc, so the two
// results can be compared.
class WqdtoolFit : public ::testing::Test {
protected:
    // Two components with τ three decades apart, on 250 points from 10 µs to 1 s.
    void SetUp() override {
        // The times must be set before FillDecay, which needs them to work out the value at each
        // point.
        analysistest::FillTimes(doc, 250, 10.0, 1e6);
        // A fixed seed gives the same noise on every run, so a check against three standard errors
        // does not pass one day and fail the next.
        std::mt19937 random(3);
        analysistest::FillDecay(doc, truth, 0.002, random);
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // input file.
        ASSERT_TRUE(doc.OnSaveDocument(dir / "decay.wqd"));
    }
    // The program runs in the temporary folder. A relative name such as "--curve all.csv"
    // therefore lands there, where the tests read it back.
    WqdtoolResult Fit(const std::string& arguments) {
        return RunWqdtool("fit " + arguments, dir.Path());
    }
    // The single quotes keep a path with spaces together as one argument. A name that itself holds
    // a single quote would end the argument early.
    std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }

    // Offset, amplitudes and τ in µs. The τ are in ascending order, and the tests compare them by
    // index with the terms the program prints.
    const Decay truth{0.05, {0.6, 0.4}, {100.0, 100000.0}};
    // Members are built in the order they are declared, so the host exists before doc is made and
    // outlives it.
    HeadlessHost host;
    TempDir dir;
    CWQDDoc doc;
};

TEST_F(WqdtoolFit, JsonParsesAndHoldsTheKnownParameters) {
    const WqdtoolResult result = Fit(Quoted("decay.wqd") + " --components 2 --json");
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json.at("components"), 2);
    EXPECT_EQ(json.at("points"), 250);
    // Without --from and --to the window reported is that of the data, from the first time to the
    // last.
    EXPECT_DOUBLE_EQ(json.at("window_us").at("from").get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(json.at("window_us").at("to").get<double>(), 1e6);
    EXPECT_GT(json.at("r_squared").get<double>(), 0.99);
    ASSERT_EQ(json.at("terms").size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& tau = json.at("terms")[i].at("tau_us");
        const double error = tau.at("standard_error").get<double>();
        // The error is also the tolerance of the next check, so it has to be a real, positive
        // number: at zero only an exact match would pass.
        EXPECT_GT(error, 0) << i;
        EXPECT_NEAR(tau.at("value").get<double>(), truth.taus[i], 3 * error) << i;
    }
}

TEST_F(WqdtoolFit, TableOfTheWindowGivenIsTheWindowsTable) {
    const WqdtoolResult result = Fit(Quoted("decay.wqd") + " --from 50 --to 2e4");
    ASSERT_EQ(result.status, 0) << result.err;
    // The 1 is the number of components. The command line gives none, so this also pins the
    // program's default to a single component.
    const ExpFitOutcome expected = FitDocument(doc, {1, {50.0, 2e4}});
    ASSERT_TRUE(expected.Ok()) << expected.error;
    // Shows that the window really left points out. Otherwise the tables could agree with the
    // window ignored on both sides.
    EXPECT_LT(expected.fit.points, 250);
    EXPECT_EQ(result.out, FitTableText(expected.fit));
}

TEST_F(WqdtoolFit, FitsTheSimulatorsExampleDocument) {
    // WQD_SOURCE_DIR has to expand to a string literal, because it is joined to the path after it
    // before the + applies.
    const WqdtoolResult result =
        Fit(std::string("'") + WQD_SOURCE_DIR "/docs/example.wqd' --components 2 --json");
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    const double from = json.at("window_us").at("from").get<double>();
    const double to = json.at("window_us").at("to").get<double>();
    EXPECT_EQ(json.at("points"), 60);
    EXPECT_GT(json.at("r_squared").get<double>(), 0.9);
    // The true τ are not known here, so the checks ask only for plausible ones. Starting from zero
    // makes the first τ positive, and each later one must be larger than the one before.
    double previousTau = 0;
    for (const nlohmann::json& term : json.at("terms")) {
        const double tau = term.at("tau_us").at("value").get<double>();
        EXPECT_GT(tau, previousTau);
        // A τ may lie up to a factor of ten outside the window: for a window from 10 to 1000 µs,
        // anything between 1 and 10000 µs passes.
        EXPECT_LT(tau, 10 * to);
        EXPECT_GT(tau, from / 10);
        previousTau = tau;
    }
}

TEST_F(WqdtoolFit, RefusalsExitWithOneAndTheReason) {
    CWQDDoc few;
    // The times are spaced evenly on a logarithmic scale, about 10, 32, 100, 316 and 1000 µs, so
    // "--from 50" leaves the three points the message below counts. Three components have seven
    // parameters, an offset and two for each term, and the fit asks for one point more.
    analysistest::FillTimes(few, 5, 10.0, 1000.0);
    // The bad value sits in the first point, at 10 µs. A window from 50 µs leaves it out and the
    // count of points is refused instead; without a window the value itself is reported.
    few.m_dAverage[0] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(few.OnSaveDocument(dir / "few.wqd"));
    struct Case {
        std::string arguments;
        std::string message;
    };
    CWQDDoc flat;
    // Only the times are filled in. The values stay as a new document has them, the same at every
    // point, which is what the fit refuses.
    analysistest::FillTimes(flat, 20, 10.0, 1000.0);
    ASSERT_TRUE(flat.OnSaveDocument(dir / "flat.wqd"));
    const Case cases[] = {
        {Quoted("flat.wqd"), "The data are constant in the chosen window."},
        {Quoted("few.wqd") + " --components 3 --from 50",
         "Too few points for a fit of 3 components: the window holds 3 points, the fit needs at "
         "least 8."},
        {Quoted("few.wqd"),
         "The fit window holds a value that is not a finite number (point 1, time 10 us)"},
        {Quoted("decay.wqd") + " --from 100 --to 10",
         "The fit window ends at 10 us, before its start at 100 us."},
    };
    for (const Case& c : cases) {
        const WqdtoolResult result = Fit(c.arguments + " --json");
        EXPECT_EQ(result.status, 1) << c.arguments;
        // Only the start is compared, since a message may go on after the part given in the case.
        EXPECT_TRUE(result.err.starts_with("wqdtool fit: " + c.message)) << result.err;
        // Even with --json a refusal leaves standard output empty, so a script never reads half a
        // result.
        EXPECT_EQ(result.out, "") << c.arguments;
    }
    EXPECT_EQ(Fit(Quoted("missing.wqd")).status, 1);
}

TEST_F(WqdtoolFit, HeldAndBoundedParametersAsOptionsOrLists) {
    const WqdtoolResult repeated = Fit(Quoted("decay.wqd") +
                                       " --components 2 --fix c=0.05 --fix tau1=100 --bounds "
                                       "tau2=5e4:2e5 --json");
    ASSERT_EQ(repeated.status, 0) << repeated.err;
    const WqdtoolResult listed = Fit(Quoted("decay.wqd") +
                                     " --components 2 --fix c=0.05,tau1=100 --bounds tau2=5e4:2e5 "
                                     "--json");
    // Repeating --fix and giving it a list with commas must mean the same, down to the last
    // character of the output.
    EXPECT_EQ(listed.out, repeated.out);
    const nlohmann::json json = nlohmann::json::parse(repeated.out);
    // Compared exactly, not within a tolerance: a held value must come back as it was given.
    EXPECT_EQ(json.at("offset").at("value"), 0.05);
    EXPECT_EQ(json.at("offset").at("fixed"), true);
    EXPECT_EQ(json.at("terms")[0].at("tau_us").at("value"), 100.0);
    const nlohmann::json& tau2 = json.at("terms")[1].at("tau_us");
    EXPECT_NEAR(tau2.at("value").get<double>(), 1e5, 3 * tau2.at("standard_error").get<double>());
    // Held parameters have no place in the covariance. Of the five, c and tau1 are fixed, which
    // leaves these three in this order.
    EXPECT_EQ(json.at("covariance").at("parameters"),
              (std::vector<std::string>{"A1", "A2", "tau2"}));

    // τ1 held at the fast decay, τ2 kept below the slow one.
    const WqdtoolResult bound =
        Fit(Quoted("decay.wqd") + " --components 2 --fix tau1=100 --bounds tau2=1000:5000");
    // The options are well formed, so this is a refused fit with status 1 and not a usage error
    // with 2. The slow τ is 100000 µs, far above the upper bound of 5000, and the fit is driven
    // against it.
    EXPECT_EQ(bound.status, 1);
    EXPECT_EQ(bound.err,
              "wqdtool fit: tau2 ran to its bound of 5000 us: widen the bounds or fix it.\n");
}

TEST_F(WqdtoolFit, EachAverageAndSeveralDocumentsTogether) {
    // Three documents sharing the two τ, the second with three averages.
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    for (int d = 0; d < 3; ++d) {
        // The offsets are 0, 0.05 and 0.1 and the first amplitudes 0.3, 0.5 and 0.7. Only the τ
        // are common to all three, as a global fit that shares them expects. The index also serves
        // as the seed, so the noise differs.
        docs.push_back(analysistest::DecayDocument({0.05 * d, {0.3 + 0.2 * d, 0.4}, truth.taus},
                                                   0.003, static_cast<unsigned>(d)));
    }
    docs[1]->m_nAveragesDone = 3;
    std::mt19937 random(8);
    for (int r = 1; r < 3; ++r) {
        // The same curve as document 1 got above, with fresh noise for each average. FillDecay
        // writes into m_dAverage, so the result has to be copied to its row before the next pass
        // overwrites it.
        analysistest::FillDecay(*docs[1], {0.05, {0.5, 0.4}, truth.taus}, 0.003, random);
        std::copy_n(docs[1]->m_dAverage, kMaxPoints, docs[1]->m_dCurve[r]);
    }
    std::string files;
    for (int d = 0; d < 3; ++d) {
        const std::string name = "s" + std::to_string(d) + ".wqd";
        ASSERT_TRUE(docs[static_cast<std::size_t>(d)]->OnSaveDocument(dir / name));
        files += Quoted(name) + " ";
    }

    const WqdtoolResult each = Fit(Quoted("s1.wqd") + " --components 2 --each --json");
    ASSERT_EQ(each.status, 0) << each.err;
    const nlohmann::json averages = nlohmann::json::parse(each.out);
    EXPECT_EQ(averages.at("averages").size(), 3u);
    // The names in this table carry their unit, unlike the plain "tau2" used for the covariance
    // and the shared parameters.
    EXPECT_TRUE(averages.at("standard_deviation").contains("tau2 [us]"));

    const WqdtoolResult together = Fit(files + "--global --components 2 --json --curve all.csv");
    ASSERT_EQ(together.status, 0) << together.err;
    const nlohmann::json global = nlohmann::json::parse(together.out);
    // No --share was given: a global fit then shares every τ.
    EXPECT_EQ(global.at("shared"), (std::vector<std::string>{"tau1", "tau2"}));
    ASSERT_EQ(global.at("documents").size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& tau = global.at("documents")[0].at("terms")[i].at("tau_us");
        EXPECT_NEAR(tau.at("value").get<double>(), truth.taus[i],
                    3 * tau.at("standard_error").get<double>());
    }
    std::ifstream csv(dir / "all.csv");
    std::string line;
    // The header is taken off first, so the count below is of data rows alone: 250 for each of the
    // three documents, 750 in all.
    std::getline(csv, line);
    EXPECT_EQ(line, "document,time_us,data,fit,residual");
    int lines = 0;
    while (std::getline(csv, line)) {
        ++lines;
    }
    EXPECT_EQ(lines, 3 * 250);

    const WqdtoolResult sharedOne = Fit(files + "--global --components 2 --share tau1");
    ASSERT_EQ(sharedOne.status, 0) << sharedOne.err;
    // A shared parameter has one row without a file name, and it comes first.
    EXPECT_TRUE(sharedOne.out.starts_with("parameter\tvalue\tstandard error\ntau1 [us]\t"))
        << sharedOne.out;
    // A τ that is not shared has a row for each document, marked with the path as the program
    // received it, without the quotes.
    EXPECT_NE(sharedOne.out.find("tau2 [us] [" + (dir / "s2.wqd") + "]"), std::string::npos)
        << sharedOne.out;
}

// Every parameter held, in every way of fitting: the statistics of the
// curve the values give, each value "fixed", and no covariance.
TEST_F(WqdtoolFit, EveryParameterHeldPrintsTheCurveOfTheValues) {
    CWQDDoc averages;
    analysistest::FillTimes(averages, 250, 10.0, 1e6);
    // Both counts are set, so the document is a finished measurement with four averages, each
    // filled in below.
    averages.m_nAverages = averages.m_nAveragesDone = 4;
    std::mt19937 random(5);
    for (int r = 0; r < 4; ++r) {
        analysistest::FillDecay(averages, truth, 0.002, random);
        std::copy_n(averages.m_dAverage, kMaxPoints, averages.m_dCurve[r]);
    }
    ASSERT_TRUE(averages.OnSaveDocument(dir / "four.wqd"));
    // The values need not suit the data, whose fast τ is 100 µs and not 200: with nothing left to
    // fit, the program only evaluates the curve they give.
    const std::string one = " --components 1 --fix tau1=200,A1=1,c=0.1";
    const std::string two = " --components 2 --fix tau1=200,A1=1,c=0.1,tau2=3e4,A2=0.4";
    const std::string stretched = " --model stretched --fix tau1=200,A1=1,c=0.1,beta=0.8";
    for (const std::string& arguments :
         {Quoted("decay.wqd") + one, Quoted("decay.wqd") + two, Quoted("four.wqd") + two,
          Quoted("four.wqd") + stretched, Quoted("four.wqd") + one + " --each",
          Quoted("decay.wqd") + " " + Quoted("four.wqd") + one + " --global",
          Quoted("decay.wqd") + " " + Quoted("four.wqd") + stretched + " --global"}) {
        const WqdtoolResult table = Fit(arguments);
        ASSERT_EQ(table.status, 0) << arguments << ": " << table.err;
        // The held τ has to appear in the table as given, followed by the tab that ends its
        // column.
        EXPECT_NE(table.out.find("200\t"), std::string::npos) << arguments << table.out;
        EXPECT_EQ(table.out.find("undetermined"), std::string::npos) << arguments << table.out;
        const WqdtoolResult json = Fit(arguments + " --json");
        ASSERT_EQ(json.status, 0) << arguments << ": " << json.err;
        const nlohmann::json parsed = nlohmann::json::parse(json.out);
        // The output of --each has a different shape, one entry for each average, so only their
        // number is checked and the rest of the loop is passed over.
        if (parsed.contains("averages")) {
            EXPECT_EQ(parsed.at("averages").size(), 4u) << arguments;
            continue;
        }
        EXPECT_TRUE(parsed.at("covariance").at("parameters").empty()) << arguments;
        // A global fit keeps offset and residuals under each document, while covariance and AIC
        // stay at the top level. This picks the object that holds the former in both shapes.
        const nlohmann::json& first =
            parsed.contains("documents") ? parsed.at("documents")[0] : parsed;
        EXPECT_EQ(first.at("offset").at("fixed"), true) << arguments;
        // A held value has no standard error, which is written as null and not as zero.
        EXPECT_TRUE(first.at("offset").at("standard_error").is_null()) << arguments;
        EXPECT_TRUE(first.at("residual_rms").is_number()) << arguments;
        EXPECT_TRUE(parsed.at("aic").is_number()) << arguments;
    }
    // Weighted by the four averages: χ² per degree of freedom of the curve.
    const WqdtoolResult weighted = Fit(Quoted("four.wqd") + two + " --json");
    // No --weights was given, so this is also the default for a document with several averages.
    EXPECT_EQ(nlohmann::json::parse(weighted.out).at("weights"), "standard_error_of_mean");
    EXPECT_GT(nlohmann::json::parse(weighted.out).at("chi_squared_per_dof").get<double>(), 0);
}

// --components auto: the chosen fit's table with the candidates and why,
// the same in JSON; refused where it cannot choose.
TEST_F(WqdtoolFit, ComponentsChosenByTheData) {
    const WqdtoolResult table = Fit(Quoted("decay.wqd") + " --components auto");
    ASSERT_EQ(table.status, 0) << table.err;
    const ExpFitOutcome two = FitDocument(doc, {2, {}});
    ASSERT_TRUE(two.Ok()) << two.error;
    // The fit of two components as one gives it, then the candidates.
    EXPECT_TRUE(table.out.starts_with(FitTableText(two.fit))) << table.out;
    EXPECT_NE(table.out.find("\ncomponents chosen\t2\t\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(" [3 components]\t"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nF-test p [2 against 1]\t"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nwhy\t2 components have the lowest AICc"), std::string::npos)
        << table.out;

    const WqdtoolResult json = Fit(Quoted("decay.wqd") + " --components auto --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed.at("components"), 2);
    // One, two and three components are all tried, and the ones not chosen are still listed.
    EXPECT_EQ(parsed.at("choice").at("candidates").size(), 3u);

    const std::string file = Quoted("decay.wqd");
    // The choice works only on a plain fit of one document. Combined with --each, --global, the
    // stretched model or a held parameter it is a usage error, hence status 2.
    for (const std::string& arguments :
         {file + " --components auto --each", file + " " + file + " --components auto --global",
          file + " --components auto --model stretched",
          file + " --components auto --fix tau1=100"}) {
        const WqdtoolResult refused = Fit(arguments);
        EXPECT_EQ(refused.status, 2) << arguments;
        EXPECT_TRUE(refused.err.starts_with("wqdtool fit: ")) << refused.err;
    }
    CWQDDoc flat;
    analysistest::FillTimes(flat, 20, 10.0, 1000.0);
    ASSERT_TRUE(flat.OnSaveDocument(dir / "flat.wqd"));
    const WqdtoolResult none = Fit(Quoted("flat.wqd") + " --components auto");
    // Here the options are valid and the data are at fault, so the status is 1 and the message is
    // the one a fit with a given number of components prints.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "wqdtool fit: The data are constant in the chosen window.\n");
}

TEST_F(WqdtoolFit, CurveAndModelOptions) {
    const WqdtoolResult result =
        Fit(Quoted("decay.wqd") + " --components 2 --from 20 --curve curve.csv");
    ASSERT_EQ(result.status, 0) << result.err;
    // An absent end leaves the window open to the last point, as when --to is not given.
    const ExpFitOutcome expected = FitDocument(doc, {2, {FitWindow{20.0, std::nullopt}}});
    ASSERT_TRUE(expected.Ok()) << expected.error;
    std::ifstream csv(dir / "curve.csv");
    std::stringstream content;
    content << csv.rdbuf();
    // The CSV holds only the points that were fitted, so the expected text must be built from the
    // same window as the fit.
    const FitPoints points = SelectFitPoints(doc, {20.0, std::nullopt});
    EXPECT_EQ(content.str(), FitCurveCsv(points.t, points.y, expected.fit));

    // A curve that cannot be written: the reason, exit 1.
    const WqdtoolResult unwritable =
        Fit(Quoted("decay.wqd") + " --curve " + Quoted("missing/curve.csv"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.err.starts_with("wqdtool fit: Cannot save file ")) << unwritable.err;

    CWQDDoc stretchedDoc;
    analysistest::FillTimes(stretchedDoc, 250, 10.0, 1e6);
    for (int i = 0; i < 250; ++i) {
        // A stretched exponential with τ of 1000 µs and β of 0.5, since the square root is the
        // power 0.5. At 1000 µs the value is 0.1 + exp(-1), about 0.468. There is no noise, which
        // is why β can be checked to one part in a million.
        stretchedDoc.m_dAverage[i] = 0.1 + std::exp(-std::sqrt(stretchedDoc.m_dTime[i] / 1000.0));
    }
    ASSERT_TRUE(stretchedDoc.OnSaveDocument(dir / "stretched.wqd"));
    const WqdtoolResult stretched = Fit(Quoted("stretched.wqd") + " --model stretched --json");
    ASSERT_EQ(stretched.status, 0) << stretched.err;
    const nlohmann::json json = nlohmann::json::parse(stretched.out);
    EXPECT_EQ(json.at("model"), "stretched");
    EXPECT_NEAR(json.at("beta").at("value").get<double>(), 0.5, 1e-6);
}

TEST_F(WqdtoolFit, UsageErrorsExitWithTwo) {
    const std::string file = Quoted("decay.wqd");
    // The first element is spelled as a std::string because all elements of the list must have the
    // same type for the loop to deduce it. The empty one stands for a call without a file.
    for (const std::string& arguments : {std::string(""),
                                         file + " " + file,
                                         file + " --components 4",
                                         file + " --components",
                                         file + " --components 1.0",
                                         file + " --from abc",
                                         file + " --to inf",
                                         file + " --from 10us",
                                         file + " --json --json",
                                         file + " --model gauss",
                                         file + " --model stretched --components 2",
                                         file + " --fix c",
                                         file + " --fix tau9=1",
                                         file + " --bounds tau1=5",
                                         file + " --bounds c=0:1",
                                         file + " --weights heavy",
                                         file + " --each --weights sem",
                                         file + " --share tau",
                                         file + " " + file + " --each --global",
                                         file + " --global --global"}) {
        const WqdtoolResult result = Fit(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        // Every usage error prints the usage text to standard error, whichever option was wrong.
        EXPECT_NE(result.err.find("usage: wqdtool fit FILE"), std::string::npos) << result.err;
    }
    // Help that was asked for is a success: the same usage text goes to standard output and the
    // status is 0.
    const WqdtoolResult help = Fit("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: wqdtool fit FILE [--components 1|2|3|auto]"))
        << help.out;
}

}  // namespace
