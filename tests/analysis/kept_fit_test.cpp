// A fit kept with its document: its JSON form reads back as it was written,
// tells whether the document's data are still those fitted, and a damaged
// one gives the reason instead of a fit.

#include <gtest/gtest.h>

#include "analysis/kept_fit.h"
#include "tests/analysis/synthetic_decay.h"

namespace {

// Sets a window with one open end, a held parameter and a bounded one, so that each optional part
// of the request has something to lose on the way through JSON. The values agree with the data
// both tests make: c is truly 0.05 and tau2, 30000, lies within its bounds.
KeptFit MakeKept(const CWQDDoc& doc) {
    FitRequest request{2, {FitWindow{20.0, std::nullopt}}};
    request.constraints.fixed = {{"c", 0.05}};
    request.constraints.bounds = {{"tau2", {1000.0, 1e5}}};
    const ExpFitOutcome outcome = FitDocument(doc, request);
    // A fatal assertion cannot be used in a function that returns a value, so a failed fit is
    // reported here and the function still goes on.
    EXPECT_TRUE(outcome.Ok()) << outcome.error;
    return KeepFit(doc, request, outcome.fit);
}

TEST(KeptFit, ReadsBackAsWrittenThroughText) {
    const auto doc = analysistest::DecayDocument({0.05, {0.6, 0.4}, {300.0, 30000.0}}, 0.002, 80);
    const KeptFit kept = MakeKept(*doc);
    std::string error;
    // Goes through dumped text and not just the JSON object, so the digits written must be enough
    // to restore each double exactly. That is why the comparisons below are exact and not within a
    // tolerance.
    const std::optional<KeptFit> back =
        KeptFitFromJson(nlohmann::json::parse(KeptFitToJson(kept).dump()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->request.components, 2);
    EXPECT_EQ(back->request.window.fromUs, 20.0);
    // An end left open has to come back as absent, not as zero or as the last time fitted.
    EXPECT_FALSE(back->request.window.toUs);
    EXPECT_EQ(back->request.constraints.fixed, kept.request.constraints.fixed);
    EXPECT_EQ(back->request.constraints.bounds.at("tau2").upper, 1e5);
    EXPECT_EQ(back->request.weighting, FitWeighting::None);
    const ExpFit& fit = back->fit;
    // c was held, and this must survive, since a held value has no standard error or covariance of
    // its own.
    EXPECT_TRUE(fit.offset.fixed);
    EXPECT_EQ(fit.components[1].tau.value, kept.fit.components[1].tau.value);
    EXPECT_EQ(fit.components[1].tau.standardError, kept.fit.components[1].tau.standardError);
    EXPECT_EQ(fit.residualRms, kept.fit.residualRms);
    EXPECT_EQ(fit.covariance.values, kept.fit.covariance.values);
    // Equal curves show that what Evaluate needs beyond the checked fields, such as the time the
    // amplitudes refer to, came back as well.
    for (double t : {20.0, 500.0, 1e5}) {
        EXPECT_EQ(fit.Evaluate(t), kept.fit.Evaluate(t)) << t;
    }
    EXPECT_TRUE(KeptFitMatches(*back, *doc));
    // Far below the noise but well above the spacing of doubles near 1, about 2e-16, so the stored
    // value really changes. The match has to notice any change of the data, with no tolerance.
    doc->m_dAverage[100] += 1e-12;
    EXPECT_FALSE(KeptFitMatches(*back, *doc));
}

// Each case spoils one thing in a good kept fit of two components and expects the exact reason, so
// the wording and the order of the checks are both pinned down.
TEST(KeptFit, ADamagedOneGivesTheReason) {
    const auto doc = analysistest::DecayDocument({0.05, {0.6, 0.4}, {300.0, 30000.0}}, 0.002, 81);
    const nlohmann::json good = KeptFitToJson(MakeKept(*doc));
    struct Case {
        const char* name;
        // Works on the case's own copy of the good JSON, in place.
        std::function<void(nlohmann::json&)> damage;
        const char* reason;
    };
    // Some damage breaks two rules at once, and the expected reason tells which is checked first:
    // seven components also disagree with the two terms, yet the count itself is named. Erasing
    // one term leaves the count at 2 with a single term, which gives the mismatch.
    const Case cases[] = {
        {"not an object", [](nlohmann::json& j) { j = 3; }, "no format"},
        {"another format", [](nlohmann::json& j) { j["format"] = 2; },
         "its format is not one this program knows"},
        {"seven components", [](nlohmann::json& j) { j["components"] = 7; },
         "A fit takes 1, 2 or 3 components, not 7"},
        {"terms missing", [](nlohmann::json& j) { j["result"]["terms"].erase(1); },
         "the terms do not match the component count"},
        {"negative tau", [](nlohmann::json& j) { j["result"]["terms"][0]["tau_us"]["value"] = -1; },
         "a tau is not above zero"},
        {"text for a number", [](nlohmann::json& j) { j["result"]["r_squared"] = "high"; },
         "R squared is not a finite number"},
        {"a long name", [](nlohmann::json& j) { j["fixed"][std::string(400, 'x')] = 1; },
         "a parameter name is not a short text"},
        {"an unknown parameter", [](nlohmann::json& j) { j["fixed"]["tau9"] = 1; },
         "A fit of 2 components (exponentials) has no parameter tau9"},
        {"a ragged covariance",
         [](nlohmann::json& j) { j["result"]["covariance"]["matrix"][0].erase(0); },
         "the covariance is not a square of the parameters"},
        {"a huge point count", [](nlohmann::json& j) { j["result"]["points"] = 1e9; },
         "the point count is out of range"},
        {"unknown weights", [](nlohmann::json& j) { j["weights"] = "heavy"; },
         "the weights are unknown"},
        {"an array for the window",
         [](nlohmann::json& j) {
             // Valid JSON of the wrong kind: an array has no "from" to look up, and this must end
             // in a reason and not in an exception.
             j["window_us"] = {1, 2};
         },
         "no from"},
        // Values no fit can have.
        {"R squared above 1", [](nlohmann::json& j) { j["result"]["r_squared"] = 1e308; },
         "R squared is above 1"},
        {"a negative RMS", [](nlohmann::json& j) { j["result"]["residual_rms"] = -0.1; },
         "the residual RMS is below zero"},
        {"a negative chi squared",
         [](nlohmann::json& j) { j["result"]["chi_squared_per_dof"] = -2; },
         "chi squared is below zero"},
        {"a negative variance",
         [](nlohmann::json& j) { j["result"]["covariance"]["matrix"][1][1] = -1e-6; },
         "a variance is below zero"},
        {"a fitted window inverted",
         [](nlohmann::json& j) {
             // This is the window the result was fitted over; the one asked for is a separate
             // field with its own reason, tested next.
             j["result"]["window_us"] = {{"from", 1e5}, {"to", 20}};
         },
         "the fitted window ends before it starts"},
        {"a window asked for inverted",
         [](nlohmann::json& j) {
             j["window_us"] = {{"from", 1e5}, {"to", 20}};
         },
         "the window ends before it starts"},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, so that the damage of one case does not carry over and hide the
        // reason of the next.
        nlohmann::json damaged = good;
        c.damage(damaged);
        std::string error;
        EXPECT_FALSE(KeptFitFromJson(damaged, error)) << c.name;
        // The table holds only the middle of the message; the lead-in and the full stop are the
        // same for all reasons.
        EXPECT_EQ(error, std::string("The kept fit cannot be read: ") + c.reason + ".") << c.name;
    }
}

}  // namespace
