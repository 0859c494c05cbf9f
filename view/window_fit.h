#pragma once
// The exponential fit that a measurement window shows over its chart: the
// outcome of the last fit the user asked for (the fit, or why there is none),
// kept with the data it was made from and forgotten as soon as those data
// change (a new run). It belongs to the window; nothing of it is saved with
// the document.

#include <functional>
#include <optional>

#include "analysis/fit_document.h"
#include "view/chart_geometry.h"
#include "view/document_data_snapshot.h"

class CWQDDoc;

class WindowFit {
public:
    // Fits the document's running average as asked and keeps the outcome.
    const ExpFitOutcome& Fit(const CWQDDoc& doc, const FitRequest& request);
    // The outcome of the last fit; null when there is none or it was forgotten.
    const ExpFitOutcome* Outcome() const { return m_outcome ? &*m_outcome : nullptr; }
    // The fit to draw over doc's chart: null without a fit, after a refusal,
    // or when doc's data are no longer those that were fitted.
    const ExpFit* ShownFor(const CWQDDoc& doc) const;

    // Forgets the outcome.
    void Clear();
    // Forgets the outcome when doc's data are no longer those it was made
    // from; true when it did.
    bool ForgetIfDataChanged(const CWQDDoc& doc);

    // Called after the outcome changed (a fit, or one forgotten); empty for none.
    void SetObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    // Whether the window draws the residuals in a strip below the chart.
    bool m_bShowResiduals = false;

private:
    void Changed() const;

    std::optional<ExpFitOutcome> m_outcome;
    std::optional<DocumentDataSnapshot> m_data;
    std::function<void()> m_observer;
};

// The fit window of a range of the chart's time axis (a zoom): as times in µs.
FitWindow FitWindowOfRange(const CWQDDoc& doc, const AxisRange& timeAxis);
