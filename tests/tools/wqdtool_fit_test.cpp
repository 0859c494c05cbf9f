// wqdtool fit, run as the built program: the table and the JSON of a fit,
// the window, the refusals and the usage errors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "analysis/fit_document.h"
#include "analysis/fit_report.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/analysis/synthetic_decay.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using analysistest::Decay;

// The document is saved once for the tool and also kept in memory, so a test can run the same fit
// in its own process and compare the two.
class WqdtoolFit : public ::testing::Test {
protected:
    // Two components with τ three decades apart, on 250 points from 10 µs to 1 s.
    void SetUp() override {
        analysistest::FillTimes(doc, 250, 10.0, 1e6);
        // A fixed seed gives the same random sequence in every run, so the checks against a
        // tolerance do not pass one time and fail the next.
        std::mt19937 random(3);
        analysistest::FillDecay(doc, truth, 0.002, random);
        ASSERT_TRUE(doc.OnSaveDocument(dir / "decay.wqd"));
    }
    WqdtoolResult Fit(const std::string& arguments) {
        return RunWqdtool("fit " + arguments, dir.Path());
    }
    std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }

    const Decay truth{0.05, {0.6, 0.4}, {100.0, 100000.0}};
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
    // Without --from and --to the window spans the whole record, from its first time to its last.
    EXPECT_DOUBLE_EQ(json.at("window_us").at("from").get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(json.at("window_us").at("to").get<double>(), 1e6);
    EXPECT_GT(json.at("r_squared").get<double>(), 0.99);
    ASSERT_EQ(json.at("terms").size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& tau = json.at("terms")[i].at("tau_us");
        const double error = tau.at("standard_error").get<double>();
        // The error must be positive because it sets the tolerance of the next check.
        EXPECT_GT(error, 0) << i;
        // Each τ must lie within three of its own reported standard errors of the true value.
        // Matching by index relies on the terms being listed from the shortest τ to the longest,
        // as truth.taus is.
        EXPECT_NEAR(tau.at("value").get<double>(), truth.taus[i], 3 * error) << i;
    }
}

TEST_F(WqdtoolFit, TableOfTheWindowGivenIsTheWindowsTable) {
    const WqdtoolResult result = Fit(Quoted("decay.wqd") + " --from 50 --to 2e4");
    ASSERT_EQ(result.status, 0) << result.err;
    // The 1 stands for the component count the tool uses when --components is left out. One
    // component cannot describe this two-component decay, so the table is compared with the same
    // fit made here, not with the known parameters.
    const ExpFitOutcome expected = FitDocument(doc, {1, {50.0, 2e4}});
    ASSERT_TRUE(expected.Ok()) << expected.error;
    // Fewer than 250 points proves that the window really cut the record; otherwise equal tables
    // could come from two fits of everything.
    EXPECT_LT(expected.fit.points, 250);
    EXPECT_EQ(result.out, FitTableText(expected.fit));
}

TEST_F(WqdtoolFit, FitsTheSimulatorsExampleDocument) {
    // The adjacent literals join before the + applies, so the source folder, given by the build,
    // and the rest of the path form one string inside the quotes.
    const WqdtoolResult result =
        Fit(std::string("'") + WQD_SOURCE_DIR "/docs/example.wqd' --components 2 --json");
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    const double from = json.at("window_us").at("from").get<double>();
    const double to = json.at("window_us").at("to").get<double>();
    EXPECT_EQ(json.at("points"), 60);
    EXPECT_GT(json.at("r_squared").get<double>(), 0.9);
    // Starting from 0 requires the first τ to be positive and each later one to be longer than the
    // one before. The bounds allow a decade beyond the window at either end: a window from 10 to
    // 1000 µs would accept τ between 1 and 10000 µs.
    double previousTau = 0;
    for (const nlohmann::json& term : json.at("terms")) {
        const double tau = term.at("tau_us").at("value").get<double>();
        EXPECT_GT(tau, previousTau);
        EXPECT_LT(tau, 10 * to);
        EXPECT_GT(tau, from / 10);
        previousTau = tau;
    }
}

TEST_F(WqdtoolFit, RefusalsExitWithOneAndTheReason) {
    CWQDDoc few;
    analysistest::FillTimes(few, 5, 10.0, 1000.0);
    // The bad value sits at the first point, at 10 µs. The case with --from 50 leaves it out and
    // is refused for its 3 remaining points, while the case without a window includes it and is
    // refused for the value.
    few.m_dAverage[0] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(few.OnSaveDocument(dir / "few.wqd"));
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {Quoted("few.wqd") + " --components 3 --from 50",
         "Too few points for a fit of 3 components: the window holds 3 points, the fit needs at "
         "least 8."},
        {Quoted("few.wqd"),
         "The fit window holds a value that is not a finite number (point 1, time 10 us)"},
        {Quoted("decay.wqd") + " --from 100 --to 10",
         "The fit window ends at 10 us, before its start at 100 us."},
    };
    for (const Case& c : cases) {
        // With --json added, the empty output checked below shows that a refusal prints no partial
        // JSON.
        const WqdtoolResult result = Fit(c.arguments + " --json");
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_TRUE(result.err.starts_with("wqdtool fit: " + c.message)) << result.err;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
    // A file that cannot be opened counts as a failure with status 1, not as a usage error.
    EXPECT_EQ(Fit(Quoted("missing.wqd")).status, 1);
}

TEST_F(WqdtoolFit, UsageErrorsExitWithTwo) {
    const std::string file = Quoted("decay.wqd");
    // The first element is an explicit std::string, like the others, because the loop deduces one
    // type for the whole list. Among the cases, 1.0 is refused as a count though it equals a valid
    // one, inf though it reads as a number, and 10us for its trailing unit.
    for (const std::string& arguments :
         {std::string(""), file + " " + file, file + " --components 4", file + " --components",
          file + " --components 1.0", file + " --from abc", file + " --to inf",
          file + " --from 10us", file + " --json --json"}) {
        const WqdtoolResult result = Fit(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_NE(result.err.find("usage: wqdtool fit FILE"), std::string::npos) << result.err;
    }
    // Help that was asked for goes to standard output with status 0, while the usage text after an
    // error goes to standard error.
    const WqdtoolResult help = Fit("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: wqdtool fit FILE [--components 1|2|3]")) << help.out;
}

}  // namespace
