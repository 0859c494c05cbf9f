// The number of components chosen by the data: the true number from
// documents of one, two and three components, a component more only when
// the data determine it, the candidates' statistics, and the requests that
// cannot choose.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/fit_choice.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

using analysistest::Decay;

// Draws noisy decays with known parameters and lets ChooseComponents pick among fits of one, two
// and three components. The choice carries the candidates, the index of the chosen one and a
// reason, and the table rows and the JSON are checked against that same choice. Requests that hold
// parameters or change the model go through CheckComponentChoice, which answers with an empty text
// when choosing is possible.
const Decay kOne{0.05, {1.0}, {300.0}};
const Decay kTwo{0.05, {0.6, 0.4}, {100.0, 10000.0}};
const Decay kThree{0.05, {0.4, 0.3, 0.3}, {30.0, 1000.0, 30000.0}};

TEST(FitChoice, ChoosesTheTrueNumberOfComponents) {
    struct Case {
        const char* name;
        Decay decay;
        double noise;
    };
    const Case cases[] = {
        {"one", kOne, 0.002},       {"two", kTwo, 0.002},       {"three", kThree, 0.001},
        {"one, noisy", kOne, 0.02}, {"two, noisy", kTwo, 0.01},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 0; seed < 3; ++seed) {
            const auto doc = analysistest::DecayDocument(c.decay, c.noise, seed);
            // A request for 0 components leaves the number to the data; the empty braces set no
            // window.
            const ComponentChoice choice = ChooseComponents(*doc, {0, {}});
            // The assertion ends the test here when nothing was chosen, so Fit() below is not
            // asked for a fit that does not exist.
            ASSERT_TRUE(choice.Ok()) << c.name << ": " << choice.reason;
            EXPECT_EQ(choice.Fit().components.size(), c.decay.taus.size())
                << c.name << " " << seed << ": " << choice.reason;
        }
    }
}

TEST(FitChoice, CandidatesShowTheirStatisticsAndTheReason) {
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 4);
    const ComponentChoice choice = ChooseComponents(*doc, {0, {}});
    ASSERT_TRUE(choice.Ok()) << choice.reason;
    ASSERT_EQ(choice.candidates.size(), 3u);
    const ComponentCandidate& one = choice.candidates[0];
    const ComponentCandidate& two = choice.candidates[1];
    ASSERT_TRUE(one.outcome.Ok() && two.outcome.Ok());
    // AICc and BIC from the AIC, n = 250, p = 3 and 5.
    EXPECT_NEAR(one.aicc, one.outcome.fit.aic + 2.0 * 3 * 4 / (250 - 4), 1e-9);
    // p counts the offset and two parameters per component, so two components have 5. BIC replaces
    // the AIC's penalty of 2p by p ln n: 10 goes and 5 · ln 250 ≈ 27.6 comes, about 17.6 more than
    // the AIC.
    EXPECT_NEAR(two.bic, two.outcome.fit.aic - 2.0 * 5 + 5 * std::log(250.0), 1e-9);
    // The F test compares a candidate with the one a component smaller, which the first does not
    // have; its NaN becomes null in the JSON below.
    EXPECT_TRUE(std::isnan(one.fTestP));
    // A second component that is there explains far more than chance.
    EXPECT_LT(two.fTestP, 1e-10);
    // An index into the candidates, not a number of components: 1 stands for two components, which
    // the rows and the JSON give as 2.
    EXPECT_EQ(choice.chosen, 1);
    EXPECT_TRUE(choice.reason.starts_with("2 components have the lowest AICc")) << choice.reason;

    const std::vector<FitTableRow> rows = ComponentChoiceRows(choice);
    EXPECT_EQ(rows.front().name, "components chosen");
    EXPECT_EQ(rows.front().value, "2");
    EXPECT_EQ(rows.back().name, "why");
    EXPECT_EQ(rows.back().value, choice.reason);
    const nlohmann::json json = ComponentChoiceToJson(choice);
    EXPECT_EQ(json.at("components"), 2);
    EXPECT_EQ(json.at("choice").at("components"), 2);
    EXPECT_EQ(json.at("choice").at("candidates").size(), 3u);
    EXPECT_TRUE(json.at("choice").at("candidates")[0].at("f_test_p").is_null());
}

// One component whose second one the data do not determine: two and three
// have no fit, and one is taken however the AICc of the others would fall.
TEST(FitChoice, AComponentMoreOnlyWhenItIsDetermined) {
    const auto doc = analysistest::DecayDocument({0.1, {1.0}, {300.0}}, 0.001, 4);
    const ComponentChoice choice = ChooseComponents(*doc, {0, {}});
    ASSERT_TRUE(choice.Ok()) << choice.reason;
    EXPECT_EQ(choice.chosen, 0);
    EXPECT_FALSE(choice.candidates[1].outcome.Ok());
    // A candidate without a fit has NaN for its AICc, which compares as neither lower nor higher
    // than a number.
    EXPECT_TRUE(std::isnan(choice.candidates[1].aicc));
    EXPECT_EQ(choice.reason, "1 component has the lowest AICc; 2 and 3 components have no fit.");
    const std::vector<FitTableRow> rows = ComponentChoiceRows(choice);
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const FitTableRow& row) {
                               return row.name == "no fit [2 components]" &&
                                      row.value.starts_with("tau2 is not determined");
                           }),
              rows.end());
}

TEST(FitChoice, WhatCannotChoose) {
    CWQDDoc flat;
    // Only the times are filled; no decay is written to the averages, so there is nothing for a
    // component to describe.
    analysistest::FillTimes(flat, 20, 10.0, 1000.0);
    const ComponentChoice none = ChooseComponents(flat, {0, {}});
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(none.reason, "The data are constant in the chosen window.");

    FitRequest stretched{0, {}};
    stretched.model = FitModel::Stretched;
    FitRequest heldTau{0, {}};
    heldTau.constraints.fixed = {{"tau1", 100.0}};
    FitRequest heldOffset{0, {}};
    // c is in each candidate with the same meaning, so holding it leaves them comparable, while
    // tau1 is a different time constant in one component than in three.
    heldOffset.constraints.fixed = {{"c", 0.05}};
    EXPECT_NE(CheckComponentChoice(stretched), "");
    EXPECT_EQ(CheckComponentChoice(heldTau),
              "Choosing the components holds c alone: the candidates differ in their amplitudes "
              "and tau.");
    EXPECT_EQ(CheckComponentChoice(heldOffset), "");
    const auto doc = analysistest::DecayDocument(kTwo, 0.002, 5);
    const ComponentChoice held = ChooseComponents(*doc, heldOffset);
    ASSERT_TRUE(held.Ok()) << held.reason;
    EXPECT_TRUE(held.Fit().offset.fixed);
}

}  // namespace
