// Parameters held at a value or kept within bounds: what the fit makes of
// them, and the constraints it refuses.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/fit_document.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

const Decay kTwo{0.05, {0.6, 0.4}, {300.0, 30000.0}};

ExpFitOutcome FitWith(const CWQDDoc& doc, int components, const FitConstraints& constraints) {
    FitRequest request{components, {}};
    request.constraints = constraints;
    return FitDocument(doc, request);
}

TEST(FitConstraints, HeldParametersKeepTheirValuesAndTheOthersFollow) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 21);
    FitConstraints offsetAndTau;
    offsetAndTau.fixed = {{"c", 0.05}, {"tau1", 300.0}};
    const ExpFitOutcome free = FitWith(*doc, 2, {});
    const ExpFitOutcome held = FitWith(*doc, 2, offsetAndTau);
    ASSERT_TRUE(free.Ok()) << free.error;
    ASSERT_TRUE(held.Ok()) << held.error;
    const ExpFit& fit = held.fit;
    EXPECT_EQ(fit.offset.value, 0.05);
    EXPECT_TRUE(fit.offset.fixed);
    EXPECT_EQ(fit.components[0].tau.value, 300.0);
    EXPECT_TRUE(fit.components[0].tau.fixed);
    EXPECT_EQ(fit.ParameterCount(), 3);
    EXPECT_EQ(fit.covariance.names, (std::vector<std::string>{"A1", "A2", "tau2"}));
    const FitValue& tau2 = fit.components[1].tau;
    EXPECT_FALSE(tau2.fixed);
    EXPECT_NEAR(tau2.value, 30000.0, 3 * tau2.standardError);
    // Knowing c and τ1 measures τ2 better than leaving them free.
    EXPECT_LT(tau2.standardError, free.fit.components[1].tau.standardError);
    EXPECT_NEAR(fit.components[1].amplitude.value, 0.4 * std::exp(-10.0 / 30000.0),
                3 * fit.components[1].amplitude.standardError);

    // A held τ keeps its component's number, even below the other τ.
    FitConstraints slowFirst;
    slowFirst.fixed = {{"tau1", 30000.0}};
    const ExpFitOutcome swapped = FitWith(*doc, 2, slowFirst);
    ASSERT_TRUE(swapped.Ok()) << swapped.error;
    EXPECT_EQ(swapped.fit.components[0].tau.value, 30000.0);
    EXPECT_NEAR(swapped.fit.components[1].tau.value, 300.0,
                3 * swapped.fit.components[1].tau.standardError);
}

TEST(FitConstraints, BoundsHoldTauOrSayItRanToThem) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 22);
    FitConstraints around;
    around.bounds = {{"tau2", {10000.0, 100000.0}}};
    const ExpFitOutcome inside = FitWith(*doc, 2, around);
    ASSERT_TRUE(inside.Ok()) << inside.error;
    const FitValue& tau2 = inside.fit.components[1].tau;
    EXPECT_NEAR(tau2.value, 30000.0, 3 * tau2.standardError);
    EXPECT_GT(tau2.standardError, 0);

    FitConstraints below;
    below.bounds = {{"tau2", {1000.0, 10000.0}}};
    EXPECT_EQ(FitWith(*doc, 2, below).error,
              "tau2 ran to its bound of 10000 us: widen the bounds or fix it.");
    FitConstraints outside;
    outside.bounds = {{"tau1", {1e12, 1e13}}};
    EXPECT_TRUE(
        FitWith(*doc, 2, outside)
            .error.starts_with(
                "The bounds of tau1 (1e+12 to 1e+13 us) lie outside the range the data can tell"));
}

TEST(FitConstraints, RefusesConstraintsTheModelDoesNotHave) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 23);
    struct Case {
        FitConstraints constraints;
        const char* error;
    };
    const Case cases[] = {
        {{{{"tau3", 1.0}}, {}}, "A fit of 2 components (exponentials) has no parameter tau3."},
        {{{{"beta", 0.5}}, {}}, "A fit of 2 components (exponentials) has no parameter beta."},
        {{{{"tau1", 0.0}}, {}}, "tau1 must be above zero, not 0."},
        {{{}, {{"c", {0.0, 1.0}}}},
         "Only tau and beta take bounds, not c; fix c or leave it free."},
        {{{}, {{"tau2", {50.0, 5.0}}}}, "The bounds of tau2 must increase: 50 to 5."},
        {{{}, {{"tau2", {-1.0, 5.0}}}}, "tau2 must be above zero, not -1."},
        {{{{"tau2", 40.0}}, {{"tau2", {5.0, 50.0}}}},
         "tau2 is both fixed and bounded; choose one."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitWith(*doc, 2, c.constraints).error, c.error);
    }
    // With every parameter held, fewer points suffice; still one more than free.
    FitRequest request{2, {FitWindow{10.0, 10.2}}};
    request.constraints.fixed = {{"c", 0.05}, {"tau1", 300.0}, {"tau2", 30000.0}, {"A2", 0.4}};
    EXPECT_EQ(FitDocument(*doc, request).error,
              "Too few points for a fit of 2 components: the window holds 1 point, the fit needs "
              "at least 2.");
}

TEST(FitConstraints, ReadsNamesAndValuesFromText) {
    FitConstraints constraints;
    EXPECT_EQ(AddFixedText("c=0", constraints), "");
    EXPECT_EQ(AddFixedText("tau1=1.5e2", constraints), "");
    EXPECT_EQ(AddBoundsText("tau2=100:10000", constraints), "");
    EXPECT_EQ(constraints.fixed, (std::map<std::string, double>{{"c", 0.0}, {"tau1", 150.0}}));
    ASSERT_EQ(constraints.bounds.count("tau2"), 1u);
    EXPECT_EQ(constraints.bounds["tau2"].lower, 100.0);
    EXPECT_EQ(constraints.bounds["tau2"].upper, 10000.0);
    for (const char* bad : {"c", "=3", "c=", "c=x", "c=1,5", "tau1=inf", "c=nan"}) {
        EXPECT_NE(AddFixedText(bad, constraints), "") << bad;
    }
    for (const char* bad : {"tau2=100", "tau2=:5", "tau2=1:", "tau2=1:2:3", "tau2"}) {
        EXPECT_NE(AddBoundsText(bad, constraints), "") << bad;
    }
}

}  // namespace
