#pragma once
// The exponential fit of a document's running average over a time window.

#include <optional>
#include <span>

#include "analysis/exp_fit.h"

class CWQDDoc;

// A window of times in µs, both ends included; an end left open reaches the
// first or the last point.
struct FitWindow {
    std::optional<double> fromUs;
    std::optional<double> toUs;
};

struct FitRequest {
    int components = 1;
    FitWindow window;
};

// The valid points of the running average whose time lies in the window, in
// the record's order. A point whose time is not a number is taken only when
// the window is open at both ends, so that the fit can refuse it.
struct FitPoints {
    std::vector<double> t;
    std::vector<double> y;
};
FitPoints SelectFitPoints(const CWQDDoc& doc, const FitWindow& window);

// Fits the running average in the request's window. Refuses, besides what
// FitExponentials refuses, a window that ends before it starts.
ExpFitOutcome FitDocument(const CWQDDoc& doc, const FitRequest& request);
