#pragma once
// The number of components chosen by the data: a document's running average
// fitted with 1, 2 and 3 exponentials, and the one with the lowest AICc
// among those the fit reports (a fit refused, as when its extra τ is not
// determined or merges with another, is no candidate). So a component more
// is taken only when the data determine it and it lowers the AICc.
//
// Each candidate shows its AICc, BIC and, against the one with a component
// fewer, the p-value of the F-test that the extra component explains nothing
// (small: it does explain something). With weights, χ² takes the place of
// the residual sum throughout:
//     AICc = AIC + 2p(p + 1)/(n − p − 1),  BIC = n·ln(RSS/n) + p·ln n,
//     F = ((RSS₁ − RSS₂)/(p₂ − p₁)) / (RSS₂/(n − p₂)).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/fit_document.h"
#include "analysis/fit_report.h"

struct ComponentCandidate {
    int components = 0;
    ExpFitOutcome outcome;  // the fit, or why there is none
    double aicc = 0.0;      // not a number without a fit
    double bic = 0.0;
    // Against the candidate with a component fewer; not a number for the
    // first, or when either has no fit.
    double fTestP = 0.0;
};

struct ComponentChoice {
    std::vector<ComponentCandidate> candidates;  // 1, 2 and 3 components
    int chosen = -1;                             // into candidates; -1 when none has a fit
    std::string reason;                          // why the chosen one won, or why there is none

    bool Ok() const { return chosen >= 0; }
    const ExpFit& Fit() const { return candidates[static_cast<std::size_t>(chosen)].outcome.fit; }
};

// Empty when a request can choose its components (a sum of exponentials,
// holding or bounding nothing but c), else the reason.
std::string CheckComponentChoice(const FitRequest& request);

// Fits the running average as asked with 1, 2 and 3 components and chooses
// among them (request.components is not read).
ComponentChoice ChooseComponents(const CWQDDoc& doc, const FitRequest& request);

// The rows the table of the chosen fit ends with: "components chosen", each
// candidate's AICc and BIC (or why it has no fit), the F-tests, and "why".
std::vector<FitTableRow> ComponentChoiceRows(const ComponentChoice& choice);
// The chosen fit's table with those rows.
std::string ComponentChoiceTableText(const ComponentChoice& choice);
// FitToJson of the chosen fit with "choice": {"components", "reason",
// "candidates": [{"components", "aicc", "bic", "f_test_p", "error"}]}
// (null where there is no number, "error" null for a fit).
nlohmann::json ComponentChoiceToJson(const ComponentChoice& choice);
