// What the fit refuses, and why: data without a decay to find, a time
// constant that runs to the end of the range the data can tell, components
// that cannot be told apart; and the data's scale, which changes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "analysis/fit_document.h"
#include "analysis/fit_refine.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

// 250 points from 10 µs to 1 s with values of(i, t).
std::unique_ptr<CWQDDoc> Document(const std::function<double(int, double)>& of) {
    auto doc = std::make_unique<CWQDDoc>();
    analysistest::FillTimes(*doc, 250, 10.0, 1e6);
    for (int i = 0; i < doc->m_nPoints; ++i) {
        doc->m_dAverage[i] = of(i, doc->m_dTime[i]);
    }
    return doc;
}

TEST(FitRefusal, RefusesWhatTheDataCannotGive) {
    std::mt19937 random(4);
    std::normal_distribution<double> noise(0.0, 0.001);
    struct Case {
        const char* name;
        std::function<double(int, double)> value;
        int components;
        const char* reason;  // what the reason says
    };
    const Case cases[] = {
        {"constant", [](int, double) { return 0.7; }, 1,
         "The data are constant in the chosen window."},
        {"zeros", [](int, double) { return 0.0; }, 1,
         "The data are constant in the chosen window."},
        {"a spike at the first point", [](int i, double) { return i == 0 ? 1.0 : 0.0; }, 1,
         "tau1 ran to the lower end of the range the data can tell"},
        {"a spike inside", [](int i, double) { return i == 120 ? 1.0 : 0.0; }, 1,
         "tau1 is not determined by the data"},
        {"a straight line: tau on the upper end", [](int, double t) { return 1 - t / 2e6; }, 1,
         "tau1 ran to the upper end of the range the data can tell"},
        // τ2 = 577 ± 766 µs beside τ1 = 299 ± 2 µs: not determined, not equal.
        {"one component fitted as two",
         [&](int, double t) { return 0.1 + std::exp(-t / 300) + noise(random); }, 2,
         "tau2 is not determined by the data"},
        {"two components fitted as three",
         [&](int, double t) {
             return 0.1 + 0.5 * std::exp(-t / 300) + 0.5 * std::exp(-t / 3e4) + noise(random);
         },
         3, "tau3 is not determined by the data"},
    };
    for (const Case& c : cases) {
        const auto doc = Document(c.value);
        const ExpFitOutcome outcome = FitDocument(*doc, {c.components, {}});
        EXPECT_FALSE(outcome.Ok()) << c.name;
        EXPECT_NE(outcome.error.find(c.reason), std::string::npos)
            << c.name << ": " << outcome.error;
    }
}

// A refusal suggests fewer components only when there are more than one,
// alone and together.
TEST(FitRefusal, FewerComponentsAreSuggestedOnlyWhenThereAreSome) {
    const auto line = Document([](int, double t) { return 1 - t / 2e6; });
    const auto other = Document([](int, double t) { return 2 - t / 1e6; });
    const std::vector<const CWQDDoc*> docs{line.get(), other.get()};
    const std::vector<std::string> names{"a.wqd", "b.wqd"};
    const std::string upper = "ran to the upper end of the range the data can tell";
    struct Case {
        const char* name;
        std::string error;
        const char* ending;
    };
    const Case cases[] = {
        {"one component", FitDocument(*line, {1, {}}).error, "; try another window."},
        {"one component together", FitDocuments(docs, names, {1, {}}).error,
         "; try another window."},
        {"two components", FitDocument(*line, {2, {}}).error,
         "; try fewer components or another window."},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.error.find(upper), std::string::npos) << c.name << ": " << c.error;
        EXPECT_TRUE(c.error.ends_with(c.ending)) << c.name << ": " << c.error;
    }
}

// Components that merged are refused as equal, and by the pair that merged;
// a τ that is not determined is refused by its own name, however wide its
// standard error.
TEST(FitRefusal, MergedComponentsAreToldFromAnUndeterminedOne) {
    const Decay one{0.1, {1.0}, {300.0}};
    struct Case {
        const char* name;
        double noise;
        unsigned seed;
        int components;
        const char* reason;  // how the reason starts
    };
    const Case cases[] = {
        // 258.756 ± 11.5 and 258.763 ± 11.5 µs.
        {"two measured, equal", 0.01, 1, 2, "tau1 and tau2 are equal within their standard errors"},
        // 316.05 and 316.23 µs, each ± 36 000.
        {"two undetermined, equal", 0.001, 1, 2,
         "tau1 and tau2 are equal within their standard errors"},
        // τ1 = 299.4 ± 1 µs; τ2 and τ3 both near 1970 µs, ± 1.4 s.
        {"a measured one and a merged pair", 0.001, 0, 3,
         "tau2 and tau3 are equal within their standard errors"},
        // τ1 = 59.97 ± 127 µs beside τ2 = 300.3 ± 0.5 µs.
        {"an undetermined one far from a measured one", 0.001, 5, 2,
         "tau1 is not determined by the data"},
    };
    for (const Case& c : cases) {
        const auto doc = analysistest::DecayDocument(one, c.noise, c.seed);
        const ExpFitOutcome outcome = FitDocument(*doc, {c.components, {}});
        EXPECT_TRUE(outcome.error.starts_with(c.reason)) << c.name << ": " << outcome.error;
    }
}

// Which of the optimiser's attempts a fit reports: the lowest converged one,
// and none when none converged or one that did not converge went clearly
// lower (the fit is then refused as not converged).
TEST(FitRefusal, OnlyAConvergedLowestAttemptIsReported) {
    using fitengine::Attempt;
    struct Case {
        const char* name;
        std::vector<Attempt> attempts;
        int chosen;  // index, or -1 for none
    };
    const Case cases[] = {
        {"the lowest converged", {{{}, 3.0, true}, {{}, 1.0, true}, {{}, 2.0, true}}, 1},
        {"none converged", {{{}, 1.0, false}, {{}, 2.0, false}}, -1},
        {"an unconverged one lower", {{{}, 2.0, true}, {{}, 1.0, false}}, -1},
        {"an unconverged one higher", {{{}, 1.0, true}, {{}, 2.0, false}}, 0},
        {"an unconverged one as low, within rounding",
         {{{}, 1.0, false}, {{}, 1.0 + 1e-9, true}},
         1},
        {"no attempt", {}, -1},
    };
    for (const Case& c : cases) {
        const Attempt* chosen = fitengine::ChooseAttempt(c.attempts);
        if (c.chosen < 0) {
            EXPECT_EQ(chosen, nullptr) << c.name;
        } else {
            EXPECT_EQ(chosen, &c.attempts[static_cast<std::size_t>(c.chosen)]) << c.name;
        }
    }
}

// Scaled by anything from 1e-200 to 1e200, the data give the same τ and
// relative standard errors, and amplitudes in proportion.
TEST(FitRefusal, TheDataScaleChangesNothing) {
    const Decay decay{0.05, {0.6, 0.4}, {100.0, 1e5}};
    const auto reference = analysistest::DecayDocument(decay, 0.001, 9);
    const ExpFitOutcome expected = FitDocument(*reference, {2, {}});
    ASSERT_TRUE(expected.Ok()) << expected.error;
    for (double scale : {1e-200, 1e-30, 1e155, 1e200}) {
        auto doc = analysistest::DecayDocument(decay, 0.001, 9);
        for (int i = 0; i < doc->m_nPoints; ++i) {
            doc->m_dAverage[i] *= scale;
        }
        const ExpFitOutcome outcome = FitDocument(*doc, {2, {}});
        ASSERT_TRUE(outcome.Ok()) << scale << ": " << outcome.error;
        const ExpFit& fit = outcome.fit;
        EXPECT_NEAR(fit.offset.value / scale, expected.fit.offset.value, 1e-9) << scale;
        EXPECT_NEAR(fit.rSquared, expected.fit.rSquared, 1e-9) << scale;
        EXPECT_NEAR(fit.residualRms / scale / expected.fit.residualRms, 1, 1e-9) << scale;
        for (std::size_t i = 0; i < 2; ++i) {
            const ExpComponent& found = fit.components[i];
            const ExpComponent& want = expected.fit.components[i];
            EXPECT_NEAR(found.tau.value / want.tau.value, 1, 1e-9) << scale;
            EXPECT_NEAR(found.tau.standardError / want.tau.standardError, 1, 1e-6) << scale;
            EXPECT_NEAR(found.amplitude.value / scale / want.amplitude.value, 1, 1e-9) << scale;
            EXPECT_NEAR(found.amplitude.standardError / scale / want.amplitude.standardError, 1,
                        1e-6)
                << scale;
        }
        EXPECT_TRUE(std::isfinite(fit.aic)) << scale;
    }
}

// Three components whose τ are a factor of two apart, at a signal-to-noise
// ratio of 1000: found, each within three standard errors, from every draw
// of the noise tried.
TEST(FitRefusal, CloseComponentsAreTold) {
    const Decay decay{0.02, {0.4, 0.3, 0.3}, {100.0, 200.0, 400.0}};
    for (unsigned seed = 0; seed < 8; ++seed) {
        const auto doc = analysistest::DecayDocument(decay, 0.001, seed);
        const ExpFitOutcome outcome = FitDocument(*doc, {3, {}});
        ASSERT_TRUE(outcome.Ok()) << seed << ": " << outcome.error;
        for (std::size_t i = 0; i < 3; ++i) {
            const FitValue& tau = outcome.fit.components[i].tau;
            EXPECT_NEAR(tau.value, decay.taus[i], 3 * tau.standardError) << seed << " tau" << i + 1;
        }
    }
}

}  // namespace
