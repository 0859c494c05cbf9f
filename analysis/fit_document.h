#pragma once
// The exponential fit of documents over a time window: of a document's
// running average, of each of its averages, or of the running averages of
// several documents together.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/exp_fit.h"

class CWQDDoc;

// A window of times in µs, both ends included; an end left open reaches the
// first or the last point.
struct FitWindow {
    std::optional<double> fromUs;
    std::optional<double> toUs;

    bool operator==(const FitWindow&) const = default;
};

// How the points of a running average are weighted: by the standard error
// of the mean of the document's averages (analysis/fit_weights.h), or not.
// Automatic weighs when the document holds at least kAutomaticWeightAverages
// averages whose spread gives every point of the window a weight.
enum class FitWeighting { Automatic, None, StandardError };

struct FitRequest {
    FitRequest() = default;
    // The first two fields, as FitDocument(doc, {2, {from, to}}) gives them.
    FitRequest(int componentCount, FitWindow fitWindow)
        : components(componentCount), window(fitWindow) {}

    int components = 1;
    FitWindow window;
    FitModel model = FitModel::Exponentials;
    FitConstraints constraints;
    FitWeighting weighting = FitWeighting::Automatic;
};

// The valid points of the running average (or of the curve row given) whose
// time lies in the window, in the record's order, with their standard errors
// when asked for. A point whose time is not a number is taken only when the
// window is open at both ends, so that the fit can refuse it.
struct FitPoints {
    std::vector<double> t;
    std::vector<double> y;
    std::vector<double> sigma;  // empty when unweighted
};
FitPoints SelectFitPoints(const CWQDDoc& doc, const FitWindow& window);
// The same of one average (a row of the record, from 0), unweighted.
FitPoints SelectAveragePoints(const CWQDDoc& doc, const FitWindow& window, int average);

// Fits the running average in the request's window. Refuses, besides what
// FitCurve refuses, a window that ends before it starts and weights asked
// for with fewer than two averages.
ExpFitOutcome FitDocument(const CWQDDoc& doc, const FitRequest& request);

// Fits each completed average of the document on its own, unweighted, in
// the record's order. Refuses as FitDocument does (the one reason) when the
// request itself cannot be met.
struct EachAverageFits {
    std::vector<ExpFitOutcome> averages;
    std::string error;

    bool Ok() const { return error.empty(); }
};
EachAverageFits FitEachAverage(const CWQDDoc& doc, const FitRequest& request);

// Fits the running averages of the documents together (FitCurvesTogether),
// named by names in refusals, sharing what shared names. Automatic weighting
// weighs all of them when each would be weighed alone, else none.
GlobalFitOutcome FitDocuments(std::span<const CWQDDoc* const> docs,
                              std::span<const std::string> names, const FitRequest& request,
                              const std::vector<std::string>& shared = {"tau", "beta"});
