// The exponential fit on documents with known parameters and noise: the
// values it finds, the standard errors it gives, and what it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "analysis/exp_fit.h"
#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"
#include "tests/support/case_name.h"

namespace {

using analysistest::Decay;
using analysistest::FillDecay;
using analysistest::FillTimes;

struct Case {
    const char* name;
    Decay decay;
    double sigma;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// One, two and three components; the τ of each case spread over three
// decades, on 250 points from 10 µs to 1 s.
const Case kCases[] = {
    {"one", {0.1, {1.0}, {300.0}}, 0.005},
    {"two", {-0.05, {0.7, 0.3}, {40.0, 40000.0}}, 0.004},
    {"three", {0.05, {0.5, 0.3, 0.2}, {30.0, 1000.0, 30000.0}}, 0.002},
};

class ExpFitCase : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { FillTimes(doc, 250, 10.0, 1e6); }

    // The fit of one noisy draw.
    ExpFit Draw(std::mt19937& random) {
        const Case& c = GetParam();
        FillDecay(doc, c.decay, c.sigma, random);
        const ExpFitOutcome outcome = FitDocument(doc, {static_cast<int>(c.decay.taus.size()), {}});
        EXPECT_TRUE(outcome.Ok()) << outcome.error;
        return outcome.fit;
    }

    CWQDDoc doc;
};

TEST_P(ExpFitCase, FindsTheParametersWithinThreeStandardErrors) {
    const Decay& truth = GetParam().decay;
    std::mt19937 random(12);
    const ExpFit fit = Draw(random);
    ASSERT_EQ(fit.components.size(), truth.taus.size());
    EXPECT_NEAR(fit.offset.value, truth.offset, 3 * fit.offset.standardError);
    for (std::size_t i = 0; i < truth.taus.size(); ++i) {
        const ExpComponent& found = fit.components[i];
        EXPECT_GT(found.tau.standardError, 0) << i;
        EXPECT_NEAR(found.tau.value, truth.taus[i], 3 * found.tau.standardError) << i;
        // The amplitudes are the components' heights at the first time fitted.
        EXPECT_NEAR(found.amplitude.value,
                    truth.amplitudes[i] * std::exp(-fit.amplitudeTime / truth.taus[i]),
                    3 * found.amplitude.standardError)
            << i;
    }
    EXPECT_EQ(fit.points, 250);
    EXPECT_DOUBLE_EQ(fit.amplitudeTime, 10.0);
    EXPECT_DOUBLE_EQ(fit.fromTime, 10.0);
    EXPECT_DOUBLE_EQ(fit.toTime, 1e6);
    // The noise is all that is left.
    EXPECT_NEAR(fit.residualRms, GetParam().sigma, 0.15 * GetParam().sigma);
    EXPECT_GT(fit.rSquared, 0.99);
    EXPECT_NEAR(fit.Evaluate(1e3), truth.At(1e3), 4 * GetParam().sigma);
}

// The standard errors the fit reports agree, within a factor of two, with
// the spread of the values it finds over repeated draws of the noise.
TEST_P(ExpFitCase, StandardErrorsMatchTheSpreadOverRepeatedDraws) {
    constexpr int kDraws = 50;
    const std::size_t k = GetParam().decay.taus.size();
    // Per parameter (c, then A and τ of each component): sums of the values,
    // of their squares and of the reported standard errors.
    const std::size_t count = 1 + 2 * k;
    std::vector<double> sum(count), sumSquares(count), sumErrors(count);
    std::mt19937 random(2024);
    for (int draw = 0; draw < kDraws; ++draw) {
        const ExpFit fit = Draw(random);
        ASSERT_EQ(fit.components.size(), k);
        std::vector<FitValue> values{fit.offset};
        for (const ExpComponent& c : fit.components) {
            values.push_back(c.amplitude);
            values.push_back(c.tau);
        }
        for (std::size_t j = 0; j < count; ++j) {
            sum[j] += values[j].value;
            sumSquares[j] += values[j].value * values[j].value;
            sumErrors[j] += values[j].standardError;
        }
    }
    for (std::size_t j = 0; j < count; ++j) {
        const double mean = sum[j] / kDraws;
        const double spread = std::sqrt((sumSquares[j] - kDraws * mean * mean) / (kDraws - 1));
        const double reported = sumErrors[j] / kDraws;
        EXPECT_GT(reported, spread / 2) << "parameter " << j;
        EXPECT_LT(reported, spread * 2) << "parameter " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Components, ExpFitCase, ::testing::ValuesIn(kCases), CaseName());

TEST(ExpFitWindow, FitsOnlyThePointsInTheWindow) {
    // A second, slower decay after 2 ms that the window leaves out.
    CWQDDoc doc;
    FillTimes(doc, 200, 1.0, 1e5);
    const Decay early{0.2, {1.0}, {50.0}};
    for (int i = 0; i < doc.m_nPoints; ++i) {
        const double t = doc.m_dTime[i];
        doc.m_dAverage[i] = early.At(t) + (t > 2000 ? 0.5 * (1 - std::exp(-(t - 2000) / 1e4)) : 0);
    }
    const ExpFitOutcome outcome = FitDocument(doc, {1, {std::nullopt, 2000.0}});
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    EXPECT_NEAR(outcome.fit.components[0].tau.value, 50.0, 1e-3);
    EXPECT_NEAR(outcome.fit.offset.value, 0.2, 1e-6);
    EXPECT_LE(outcome.fit.toTime, 2000.0);
    EXPECT_EQ(outcome.fit.points,
              static_cast<int>(SelectFitPoints(doc, {std::nullopt, 2000.0}).t.size()));
}

TEST(ExpFitRefusal, SaysWhyThereIsNoFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CWQDDoc doc;
    FillTimes(doc, 8, 10.0, 1000.0);
    const Decay three{0.0, {1.0, 1.0, 1.0}, {20.0, 100.0, 500.0}};
    for (int i = 0; i < 8; ++i) {
        doc.m_dAverage[i] = three.At(doc.m_dTime[i]);
    }
    // Eight points carry three components (seven parameters) but not fewer
    // points.
    EXPECT_TRUE(FitDocument(doc, {3, {}}).Ok());
    EXPECT_EQ(FitDocument(doc, {3, {15.0, std::nullopt}}).error,
              "Too few points for a fit of 3 components: the window holds 7 points, the fit "
              "needs at least 8.");
    EXPECT_EQ(FitDocument(doc, {1, {2000.0, 3000.0}}).error,
              "Too few points for a fit of 1 component: the window holds 0 points, the fit "
              "needs at least 4.");
    EXPECT_EQ(FitDocument(doc, {4, {}}).error, "A fit takes 1, 2 or 3 components, not 4.");
    EXPECT_EQ(FitDocument(doc, {1, {500.0, 100.0}}).error,
              "The fit window ends at 100 us, before its start at 500 us.");

    // A value that is not a number inside the window is refused, outside not.
    doc.m_dTime[6] = 500.0;
    doc.m_dAverage[6] = nan;
    EXPECT_EQ(FitDocument(doc, {1, {}}).error,
              "The fit window holds a value that is not a finite number (point 7, time 500 us); "
              "a fit needs finite values.");
    EXPECT_TRUE(FitDocument(doc, {1, {std::nullopt, 400.0}}).Ok());
    doc.m_dAverage[6] = 0.1;
    doc.m_dTime[0] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FitDocument(doc, {1, {}}).error,
              "The fit window holds a value that is not a finite number (point 1, time inf "
              "us); a fit needs finite values.");

    const double same[] = {5, 5, 5, 5};
    const double values[] = {1, 2, 3, 4};
    EXPECT_EQ(FitExponentials(same, values, 1).error,
              "The times in the fit window do not span an interval.");

    // Finite values whose squares overflow (a damaged document can hold
    // them) give no fit rather than one of values that are not numbers. The
    // fit works in scaled units, so values of 1e230 are refused for what
    // the data show (no decay it can tell); values near the largest double
    // overflow even there.
    const double times[] = {10, 20, 40, 80, 160, 320};
    const double huge[] = {-7e230, 5e230, -3e230, 1e230, 0, 2e229};
    const ExpFitOutcome scaled = FitExponentials(times, huge, 1);
    EXPECT_NE(scaled.error.find("tau1 ran to the lower end"), std::string::npos) << scaled.error;
    EXPECT_TRUE(scaled.fit.components.empty());
    const double largest[] = {-1.7e308, 1.7e308, -1.7e308, 1.7e308, 0, 1e308};
    const ExpFitOutcome overflowing = FitExponentials(times, largest, 1);
    EXPECT_EQ(overflowing.error,
              "The fit's results are not finite numbers: the values are too large to fit.");
    EXPECT_TRUE(overflowing.fit.components.empty());
}

}  // namespace
