/*
 * Fits a document with each allowed number of exponentials, picks the fit with the lowest AICc and
 * explains the pick in words. ChooseComponents drives this: Candidate makes and scores one fit,
 * FTestP compares it with the fit one component smaller, and Reason or NoFitReason writes the
 * sentence once the choice is settled. The row, text and JSON functions then read the finished
 * ComponentChoice and refit nothing. They go through choice.Fit(), so they may be called only when
 * choice.Ok() is true.
 */
#include "analysis/fit_choice.h"

#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <limits>

#include "record/number_text.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr int kDigits = 6;

std::string ComponentsText(int components) {
    return std::to_string(components) + (components == 1 ? " component" : " components");
}

// The residual sum of a fit, χ² when weighted.
double ResidualSum(const ExpFit& fit) {
    // The fit keeps only its statistics, so the sum is recovered from them: χ² per degree of
    // freedom times n − p, or the squared RMS times n. An RMS of 2 over 30 points gives 120.
    return fit.weighted ? fit.chiSquaredPerDof * (fit.points - fit.ParameterCount())
                        : fit.residualRms * fit.residualRms * fit.points;
}

// The p-value of the F-test of the larger fit against the smaller.
double FTestP(const ExpFit& smaller, const ExpFit& larger) {
    // With 3 free parameters against 5 and 30 points, d1 is 2 and d2 is 25. Residual sums of 50
    // and 25 then give F = (25/2)/(25/25) = 12.5.
    const int d1 = larger.ParameterCount() - smaller.ParameterCount();
    const int d2 = larger.points - larger.ParameterCount();
    const double rss1 = ResidualSum(smaller);
    const double rss2 = ResidualSum(larger);
    // Written as a negation so that a residual sum that is not a number is caught along with zero,
    // which would be a division by zero below.
    if (d1 <= 0 || d2 <= 0 || !(rss2 > 0)) {
        return kNan;
    }
    const double f = ((rss1 - rss2) / d1) / (rss2 / d2);
    // The larger fit has not lowered the residual sum, so there is no evidence for the extra
    // component and p is 1.
    if (!(f > 0)) {
        return 1.0;
    }
    const boost::math::fisher_f_distribution<double> distribution(d1, d2);
    // The complement gives the upper tail directly; 1 − cdf would lose the digits of a very small
    // p by cancellation.
    return boost::math::cdf(boost::math::complement(distribution, f));
}

// The request is taken by value, so setting its component count leaves the caller's request as it
// was. A refused fit keeps all three scores as NaN.
ComponentCandidate Candidate(const CWQDDoc& doc, FitRequest request, int components) {
    request.components = components;
    ComponentCandidate candidate{components, FitDocument(doc, request), kNan, kNan, kNan};
    if (candidate.outcome.Ok()) {
        const ExpFit& fit = candidate.outcome.fit;
        const double n = fit.points;
        const double p = fit.ParameterCount();
        // With 30 points and 5 parameters the correction is 2·5·6/24 = 2.5. Where n − p − 1 is not
        // positive the correction is undefined, and infinity makes the candidate lose to any
        // finite AICc.
        candidate.aicc = n - p - 1 > 0 ? fit.aic + 2 * p * (p + 1) / (n - p - 1)
                                       : std::numeric_limits<double>::infinity();
        // Swaps the 2p penalty inside the AIC for p·ln n, which holds for weighted and unweighted
        // fits alike.
        candidate.bic = fit.aic - 2 * p + p * std::log(n);
    }
    return candidate;
}

// "1 and 3 components", "2 components".
std::string ListText(const std::vector<int>& counts) {
    std::string text;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The last entry is joined by "and", the earlier ones by commas: {1, 2, 3} becomes "1, 2
        // and 3 components".
        text += (i == 0 ? "" : i + 1 == counts.size() ? " and " : ", ") + std::to_string(counts[i]);
    }
    return text + (counts.size() == 1 && counts.front() == 1 ? " component" : " components");
}

// Needs choice.chosen to be set, as it indexes the candidates with it.
std::string Reason(const ComponentChoice& choice) {
    const ComponentCandidate& chosen = choice.candidates[static_cast<std::size_t>(choice.chosen)];
    std::vector<int> higher;
    std::vector<int> refused;
    for (const ComponentCandidate& candidate : choice.candidates) {
        // Comparing addresses works because chosen refers to an element of the same vector that
        // the loop walks by reference.
        if (&candidate != &chosen) {
            (candidate.outcome.Ok() ? higher : refused).push_back(candidate.components);
        }
    }
    // "1 component has", "2 and 3 components have".
    const auto subject = [](const std::vector<int>& counts) {
        return ListText(counts) + (counts == std::vector<int>{1} ? " has" : " have");
    };
    // A full result reads "2 components have the lowest AICc; 1 component has a higher one; 3
    // components have no fit."
    std::string reason = subject({chosen.components}) + " the lowest AICc";
    if (!higher.empty()) {
        reason += "; " + subject(higher) + " a higher one";
    }
    if (!refused.empty()) {
        reason += "; " + subject(refused) + " no fit";
    }
    return reason + ".";
}

// Why no candidate has a fit: the one reason when all share it, else each.
std::string NoFitReason(const ComponentChoice& choice) {
    const std::string& first = choice.candidates.front().outcome.error;
    bool same = true;
    std::string each;
    for (const ComponentCandidate& candidate : choice.candidates) {
        same = same && candidate.outcome.error == first;
        each += (each.empty() ? "" : " ") + ComponentsText(candidate.components) + ": " +
                candidate.outcome.error;
    }
    return same ? first : "No number of components gives a fit. " + each;
}

std::string Number(double value) {
    return FormatSignificant(value, kDigits);
}

// JSON has no NaN or infinity, so both are written as null, including the infinite AICc of a fit
// with too few points.
nlohmann::json Num(double value) {
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

}  // namespace

std::string CheckComponentChoice(const FitRequest& request) {
    if (request.model != FitModel::Exponentials) {
        return "Choosing the components takes the exponentials model; the stretched exponential "
               "has one component.";
    }
    // Generic because the two maps hold different value types; only the names matter here.
    const auto onlyOffset = [](const auto& constraints) {
        for (const auto& [name, value] : constraints) {
            if (name != kOffsetName) {
                return false;
            }
        }
        return true;
    };
    // A name like tau2 does not exist in the one-component candidate, and holding tau1 would mean
    // something different in each. Bounds on c pass this test, but CheckConstraints refuses them.
    if (!onlyOffset(request.constraints.fixed) || !onlyOffset(request.constraints.bounds)) {
        return "Choosing the components holds c alone: the candidates differ in their amplitudes "
               "and tau.";
    }
    return {};
}

ComponentChoice ChooseComponents(const CWQDDoc& doc, const FitRequest& request) {
    ComponentChoice choice;
    for (int k = kMinFitComponents; k <= kMaxFitComponents; ++k) {
        choice.candidates.push_back(Candidate(doc, request, k));
        // Taken after the push_back, which may move the vector's elements; the reference must not
        // be kept into the next round.
        ComponentCandidate& candidate = choice.candidates.back();
        if (choice.candidates.size() > 1) {
            // The neighbour with exactly one component fewer, whether or not it is the best so
            // far. If it was refused, the p-value stays NaN rather than being taken against an
            // earlier fit.
            const ComponentCandidate& fewer = choice.candidates[choice.candidates.size() - 2];
            if (fewer.outcome.Ok() && candidate.outcome.Ok()) {
                candidate.fTestP = FTestP(fewer.outcome.fit, candidate.outcome.fit);
            }
        }
        // A component more only when it has a fit that lowers the AICc.
        if (candidate.outcome.Ok() &&
            (choice.chosen < 0 ||
             candidate.aicc < choice.candidates[static_cast<std::size_t>(choice.chosen)].aicc)) {
            // An index stays valid while the vector grows. As the comparison is strict, a tie
            // keeps the smaller count: AICc values of 120, 110 and 110 choose 2 components.
            choice.chosen = static_cast<int>(choice.candidates.size()) - 1;
        }
    }
    choice.reason = choice.Ok() ? Reason(choice) : NoFitReason(choice);
    return choice;
}

std::vector<FitTableRow> ComponentChoiceRows(const ComponentChoice& choice) {
    std::vector<FitTableRow> rows;
    rows.push_back({"components chosen", std::to_string(choice.Fit().components.size()), ""});
    for (const ComponentCandidate& candidate : choice.candidates) {
        const std::string which = " [" + ComponentsText(candidate.components) + "]";
        if (!candidate.outcome.Ok()) {
            rows.push_back({"no fit" + which, candidate.outcome.error, ""});
            continue;
        }
        rows.push_back({"AICc" + which, Number(candidate.aicc), ""});
        rows.push_back({"BIC" + which, Number(candidate.bic), ""});
        // Leaves out the row for the first candidate and wherever either fit of the pair is
        // missing.
        if (std::isfinite(candidate.fTestP)) {
            rows.push_back({"F-test p [" + std::to_string(candidate.components) + " against " +
                                std::to_string(candidate.components - 1) + "]",
                            Number(candidate.fTestP), ""});
        }
    }
    rows.push_back({"why", choice.reason, ""});
    return rows;
}

std::string ComponentChoiceTableText(const ComponentChoice& choice) {
    std::vector<FitTableRow> rows = FitTableRows(choice.Fit());
    for (FitTableRow& row : ComponentChoiceRows(choice)) {
        rows.push_back(std::move(row));
    }
    return FitRowsText(rows);
}

nlohmann::json ComponentChoiceToJson(const ComponentChoice& choice) {
    nlohmann::json candidates = nlohmann::json::array();
    for (const ComponentCandidate& candidate : choice.candidates) {
        candidates.push_back(
            {{"components", candidate.components},
             {"aicc", Num(candidate.aicc)},
             {"bic", Num(candidate.bic)},
             {"f_test_p", Num(candidate.fTestP)},
             {"error", candidate.outcome.Ok() ? nlohmann::json(nullptr)
                                              : nlohmann::json(candidate.outcome.error)}});
    }
    nlohmann::json json = FitToJson(choice.Fit());
    json["choice"] = {{"components", choice.Fit().components.size()},
                      {"reason", choice.reason},
                      {"candidates", candidates}};
    return json;
}
