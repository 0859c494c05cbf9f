// Parameters held at a value or kept within bounds: what the fit makes of
// them, every parameter held included, and the constraints it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/fit_document.h"
#include "analysis/fit_weights.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

// Fits synthetic two-component decays while some or all parameters are held or bounded, and
// compares the result with the true values, with statistics computed here from the points, or with
// the text of a refusal. The constraints are keyed by parameter name (c, A1, tau1, beta) and
// travel inside the FitRequest. The same request then goes to the fit of one document, of each
// average and of several documents together, which have to agree where they describe the same
// curve.
const Decay kTwo{0.05, {0.6, 0.4}, {300.0, 30000.0}};

// Puts the constraints into a request without a window, so that the tests differ only in what they
// hold or bound. Refusals come back in the outcome's error.
ExpFitOutcome FitWith(const CWQDDoc& doc, int components, const FitConstraints& constraints) {
    FitRequest request{components, {}};
    request.constraints = constraints;
    return FitDocument(doc, request);
}

TEST(FitConstraints, HeldParametersKeepTheirValuesAndTheOthersFollow) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 21);
    FitConstraints offsetAndTau;
    offsetAndTau.fixed = {{"c", 0.05}, {"tau1", 300.0}};
    // The same document fitted without constraints, as the measure for what holding c and tau1
    // gains in the error of tau2.
    const ExpFitOutcome free = FitWith(*doc, 2, {});
    const ExpFitOutcome held = FitWith(*doc, 2, offsetAndTau);
    ASSERT_TRUE(free.Ok()) << free.error;
    ASSERT_TRUE(held.Ok()) << held.error;
    const ExpFit& fit = held.fit;
    // Exact equality, not nearness: a held value has to come back as it was given, without
    // rounding through the fit's own units.
    EXPECT_EQ(fit.offset.value, 0.05);
    EXPECT_TRUE(fit.offset.fixed);
    EXPECT_EQ(fit.components[0].tau.value, 300.0);
    EXPECT_TRUE(fit.components[0].tau.fixed);
    // Counts the free parameters alone: two components have five, and c and tau1 are held, which
    // leaves the three named in the covariance.
    EXPECT_EQ(fit.ParameterCount(), 3);
    EXPECT_EQ(fit.covariance.names, (std::vector<std::string>{"A1", "A2", "tau2"}));
    const FitValue& tau2 = fit.components[1].tau;
    EXPECT_FALSE(tau2.fixed);
    EXPECT_NEAR(tau2.value, 30000.0, 3 * tau2.standardError);
    // Knowing c and τ1 measures τ2 better than leaving them free.
    EXPECT_LT(tau2.standardError, free.fit.components[1].tau.standardError);
    // An amplitude is the height at the first time fitted, 10 us, not at zero: 0.4 ·
    // exp(-10/30000) ≈ 0.39987.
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
    // The true 30000 us lies inside these bounds, so they must not disturb the fit: tau2 still
    // gets a value with a standard error.
    around.bounds = {{"tau2", {10000.0, 100000.0}}};
    const ExpFitOutcome inside = FitWith(*doc, 2, around);
    ASSERT_TRUE(inside.Ok()) << inside.error;
    const FitValue& tau2 = inside.fit.components[1].tau;
    EXPECT_NEAR(tau2.value, 30000.0, 3 * tau2.standardError);
    EXPECT_GT(tau2.standardError, 0);

    FitConstraints below;
    // The true 30000 us lies above the upper bound, so the fit is driven to 10000. A value that
    // merely sits on a bound is refused rather than reported as a result.
    below.bounds = {{"tau2", {1000.0, 10000.0}}};
    EXPECT_EQ(FitWith(*doc, 2, below).error,
              "tau2 ran to its bound of 10000 us: widen the bounds or fix it.");
    FitConstraints outside;
    // These bounds are positive and increasing, so the checks of their form let them through; it
    // is the range of the data that rules them out.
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
    // In each entry the first inner braces are the held values and the second the bounds. Beta is
    // refused because the model is a sum of exponentials; the last entry is refused although 40
    // lies within 5 to 50, since a parameter takes one kind of constraint.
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
    // A1 is the one parameter of the five left free, so the fit needs 1 + 1 = 2 points, and the
    // window from 10 to 10.2 us holds one.
    request.constraints.fixed = {{"c", 0.05}, {"tau1", 300.0}, {"tau2", 30000.0}, {"A2", 0.4}};
    EXPECT_EQ(FitDocument(*doc, request).error,
              "Too few points for a fit of 2 components: the window holds 1 point, the fit needs "
              "at least 2.");
}

// The statistics of the curve the held values give, computed here from the
// points: residual RMS, R², AIC and, weighted, χ² per degree of freedom,
// with no parameter free.
void ExpectStatisticsOfHeldCurve(const ExpFit& fit, const FitPoints& points,
                                 const std::string& name) {
    const auto n = static_cast<double>(points.t.size());
    double rss = 0.0;
    double chi2 = 0.0;
    double mean = 0.0;
    for (std::size_t i = 0; i < points.t.size(); ++i) {
        // The curve comes from the fit but the sums are made here, so an error in the reported
        // statistics cannot hide in the expected ones.
        const double r = points.y[i] - fit.Evaluate(points.t[i]);
        rss += r * r;
        // Points without weights have an empty sigma, which must not be indexed; chi2 then stays 0
        // and is not used below.
        chi2 += points.sigma.empty() ? 0.0 : (r / points.sigma[i]) * (r / points.sigma[i]);
        mean += points.y[i] / n;
    }
    // Needs a pass of its own, because the mean is complete only after the loop above.
    double tss = 0.0;
    for (double y : points.y) {
        tss += (y - mean) * (y - mean);
    }
    EXPECT_EQ(fit.ParameterCount(), 0) << name;
    EXPECT_EQ(fit.points, static_cast<int>(points.t.size())) << name;
    // The division is by n because no parameter is free: the degrees of freedom are n - 0.
    EXPECT_NEAR(fit.residualRms, std::sqrt(rss / n), 1e-9 * fit.residualRms) << name;
    // Held values need not suit the data, so R² can be negative; the tolerance takes its absolute
    // value because a negative one would match nothing.
    EXPECT_NEAR(fit.rSquared, 1 - rss / tss, 1e-9 * std::abs(fit.rSquared)) << name;
    EXPECT_TRUE(fit.covariance.names.empty()) << name;
    EXPECT_EQ(fit.weighted, !points.sigma.empty()) << name;
    if (fit.weighted) {
        EXPECT_NEAR(fit.chiSquaredPerDof, chi2 / n, 1e-9 * chi2 / n) << name;
        // The AIC's penalty of two per free parameter is zero here, which leaves n · ln(χ²/n), or
        // n · ln(rss/n) without weights.
        EXPECT_NEAR(fit.aic, n * std::log(chi2 / n), 1e-9 * std::abs(fit.aic)) << name;
    } else {
        EXPECT_TRUE(std::isnan(fit.chiSquaredPerDof)) << name;
        EXPECT_NEAR(fit.aic, n * std::log(rss / n), 1e-9 * std::abs(fit.aic)) << name;
    }
}

// Finds the value behind each parameter name of the fit's model and expects it marked as held and
// equal to the given one. Each name must be in held.fixed, since at() throws for a missing one.
void ExpectHeldValues(const ExpFit& fit, const FitConstraints& held, const std::string& name) {
    const std::vector<std::string> names =
        FitParameterNames(fit.model, static_cast<int>(fit.components.size()));
    for (const std::string& parameter : names) {
        // The digit in the name gives the index: A2 is components[1], tau3 is components[2]. c and
        // beta have to be sorted out first, because the last branch takes the fourth character as
        // a digit, and in beta that is an a. One digit is enough for up to three components.
        const FitValue& value = parameter == "c"      ? fit.offset
                                : parameter == "beta" ? fit.beta
                                : parameter[0] == 'A' ? fit.components[parameter[1] - '1'].amplitude
                                                      : fit.components[parameter[3] - '1'].tau;
        EXPECT_TRUE(value.fixed) << name << " " << parameter;
        EXPECT_EQ(value.value, held.fixed.at(parameter)) << name << " " << parameter;
    }
}

// Every parameter held: nothing to fit, and the fit reports the curve of
// the held values with its statistics and no standard errors; alone, of
// each average, and of documents together; weighted or not.
TEST(FitConstraints, EveryParameterHeldReportsTheCurveOfTheValues) {
    struct Case {
        const char* name;
        FitModel model;
        int components;
        std::map<std::string, double> fixed;
        int averages;  // of the document; from 3 on the fit is weighted
    };
    const Case cases[] = {
        {"one component, one average",
         FitModel::Exponentials,
         1,
         {{"c", 0.1}, {"A1", 1.0}, {"tau1", 200.0}},
         1},
        {"one component, weighted",
         FitModel::Exponentials,
         1,
         {{"c", 0.1}, {"A1", 1.0}, {"tau1", 200.0}},
         4},
        {"two components, weighted",
         FitModel::Exponentials,
         2,
         {{"c", 0.05}, {"A1", 0.6}, {"tau1", 300.0}, {"A2", 0.4}, {"tau2", 3e4}},
         4},
        {"three components",
         FitModel::Exponentials,
         3,
         {{"c", 0.05},
          {"A1", 0.5},
          {"tau1", 30.0},
          {"A2", 0.3},
          {"tau2", 1000.0},
          {"A3", 0.2},
          {"tau3", 3e4}},
         1},
        {"stretched, weighted",
         FitModel::Stretched,
         1,
         {{"c", 0.1}, {"A1", 1.0}, {"tau1", 200.0}, {"beta", 0.8}},
         4},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CWQDDoc>> docs;
        std::vector<const CWQDDoc*> pointers;
        // One generator for both documents and all their averages, so each gets noise of its own
        // while the seed keeps every run the same.
        std::mt19937 random(90);
        for (int d = 0; d < 2; ++d) {
            docs.push_back(std::make_unique<CWQDDoc>());
            CWQDDoc& doc = *docs.back();
            analysistest::FillTimes(doc, 250, 10.0, 1e6);
            doc.m_nAverages = doc.m_nAveragesDone = c.averages;
            for (int r = 0; r < c.averages; ++r) {
                // The offset is 0.05 in the first document and 0.1 in the second, so the held
                // curve fits the two differently well.
                analysistest::FillDecay(doc, {0.05 * (d + 1), {0.6, 0.4}, {300.0, 3e4}}, 0.01,
                                        random);
                // FillDecay writes to m_dAverage, so each draw is copied to its own curve before
                // the next one replaces it. After the loop m_dAverage holds the last draw; that
                // suffices, as the fit and the expected statistics read the same values.
                std::copy_n(doc.m_dAverage, kMaxPoints, doc.m_dCurve[r]);
            }
            // The address stays good while docs grows, because the vector moves the unique_ptr and
            // not the document it owns.
            pointers.push_back(&doc);
        }
        FitRequest request{c.components, {}};
        request.model = c.model;
        request.constraints.fixed = c.fixed;
        const bool weighted = c.averages >= 3;
        const CWQDDoc& doc = *docs.front();
        FitPoints points = SelectFitPoints(doc, {});
        if (weighted) {
            // sigma[i] has to belong to y[i]; the empty window leaves no point out, so the errors
            // of the whole document line up with the points.
            points.sigma = AverageStandardErrors(doc);
        }

        const ExpFitOutcome alone = FitDocument(doc, request);
        ASSERT_TRUE(alone.Ok()) << c.name << ": " << alone.error;
        ExpectHeldValues(alone.fit, request.constraints, c.name);
        ExpectStatisticsOfHeldCurve(alone.fit, points, c.name);

        const EachAverageFits each = FitEachAverage(doc, request);
        ASSERT_TRUE(each.Ok()) << c.name << ": " << each.error;
        ASSERT_EQ(each.averages.size(), static_cast<std::size_t>(c.averages)) << c.name;
        for (int r = 0; r < c.averages; ++r) {
            const ExpFitOutcome& average = each.averages[static_cast<std::size_t>(r)];
            ASSERT_TRUE(average.Ok()) << c.name << " average " << r << ": " << average.error;
            // No sigma is added to these points, unlike those of the whole document: the spread
            // between averages is what gives the weights, and a single average has none.
            ExpectStatisticsOfHeldCurve(average.fit, SelectAveragePoints(doc, {}, r), c.name);
        }

        const std::vector<std::string> names{"a.wqd", "b.wqd"};
        const GlobalFitOutcome together = FitDocuments(pointers, names, request);
        ASSERT_TRUE(together.Ok()) << c.name << ": " << together.error;
        const GlobalFit& global = together.fit;
        EXPECT_EQ(global.parameters, 0) << c.name;
        EXPECT_TRUE(global.covariance.names.empty()) << c.name;
        EXPECT_EQ(global.weighted, weighted) << c.name;
        ASSERT_EQ(global.curves.size(), 2u) << c.name;
        // The second document's own offset is 0.1, yet its curve must carry the held values as
        // well, whatever its data would prefer.
        ExpectHeldValues(global.curves[1], request.constraints, c.name);
        // With nothing shared left to fit, a document's curve among others leaves the same
        // residuals as when it is fitted alone.
        EXPECT_NEAR(global.curves[0].residualRms, alone.fit.residualRms,
                    1e-12 * alone.fit.residualRms)
            << c.name;
        // One document together is the fit alone.
        const GlobalFitOutcome single =
            FitDocuments(std::span(pointers).first(1), std::span(names).first(1), request);
        ASSERT_TRUE(single.Ok()) << c.name << ": " << single.error;
        EXPECT_NEAR(single.fit.aic, alone.fit.aic, 1e-12 * std::abs(alone.fit.aic)) << c.name;
    }
}

TEST(FitConstraints, ReadsNamesAndValuesFromText) {
    FitConstraints constraints;
    // An empty text means the constraint was read and stored; otherwise the text says what is
    // wrong. Whether the model has the parameter is left to the fit.
    EXPECT_EQ(AddFixedText("c=0", constraints), "");
    EXPECT_EQ(AddFixedText("tau1=1.5e2", constraints), "");
    EXPECT_EQ(AddBoundsText("tau2=100:10000", constraints), "");
    EXPECT_EQ(constraints.fixed, (std::map<std::string, double>{{"c", 0.0}, {"tau1", 150.0}}));
    // Checked before the lookups below, because operator[] would insert a missing tau2 and so hide
    // that it was never stored.
    ASSERT_EQ(constraints.bounds.count("tau2"), 1u);
    EXPECT_EQ(constraints.bounds["tau2"].lower, 100.0);
    EXPECT_EQ(constraints.bounds["tau2"].upper, 10000.0);
    // The whole text after the sign must be one finite number: 1,5 is not cut short to 1, and inf
    // and nan are refused although they can be read as numbers.
    for (const char* bad : {"c", "=3", "c=", "c=x", "c=1,5", "tau1=inf", "c=nan"}) {
        EXPECT_NE(AddFixedText(bad, constraints), "") << bad;
    }
    // Bounds need exactly two numbers with a colon between them, so a side left empty does not
    // mean an open end.
    for (const char* bad : {"tau2=100", "tau2=:5", "tau2=1:", "tau2=1:2:3", "tau2"}) {
        EXPECT_NE(AddBoundsText(bad, constraints), "") << bad;
    }
}

}  // namespace
