#pragma once
// The exponential fit that a measurement window shows over its chart: the
// outcome of the last fit the user asked for (the fit, or why there is none;
// with the candidates when the data chose its components; or the fits of
// each average, which only the panel shows), kept with the
// request and the data it was made from and forgotten as soon as those data
// change (a new run). It belongs to the window; "Keep with document" hands
// the shown fit's kept form (analysis/kept_fit.h) to the keeper, which
// stores it with the document, and a kept fit read back with the document
// is shown again (Restore) as long as the data are those it was made from.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "analysis/fit_choice.h"
#include "analysis/fit_document.h"
#include "analysis/kept_fit.h"
#include "analysis/live_fit.h"
#include "view/chart_geometry.h"
#include "view/document_data_snapshot.h"

class CWQDDoc;

class WindowFit {
public:
    // Where a kept fit goes: its JSON form, for the document's details.
    using Keeper = std::function<void(const nlohmann::json&)>;

    // Fits the document's running average as asked and keeps the outcome.
    const ExpFitOutcome& Fit(const CWQDDoc& doc, const FitRequest& request);
    // Fits each of the document's averages as asked and keeps the fits.
    const EachAverageFits& FitEach(const CWQDDoc& doc, const FitRequest& request);
    // Fits the running average with 1, 2 and 3 components and keeps the one
    // chosen (its outcome as Fit's, with the request of its components) and
    // the candidates.
    const ComponentChoice& FitChoosingComponents(const CWQDDoc& doc, const FitRequest& request);
    // Keeps a fit made elsewhere (the live fit of a run) as the last one:
    // of result.data, the data fitted.
    void Show(const DocumentFitResult& result);
    // The outcome of the last fit of the running average; null when there
    // is none or it was forgotten.
    const ExpFitOutcome* Outcome() const { return m_outcome ? &*m_outcome : nullptr; }
    // The fits of each average from the last FitEach; null otherwise.
    const EachAverageFits* EachAverage() const { return m_each ? &*m_each : nullptr; }
    // The candidates of the last FitChoosingComponents; null otherwise.
    const ComponentChoice* Choice() const { return m_choice ? &*m_choice : nullptr; }
    // The request of the last fit, if any is kept: with the components the
    // data chose when they chose them.
    const FitRequest* Request() const { return m_data ? &m_request : nullptr; }
    // The request of the last fit as it was asked for (0 components when the
    // data chose them), if any is kept; for a kept fit, the request it was
    // made with.
    const FitRequest* AskedRequest() const { return m_data ? &m_asked : nullptr; }

    // Whether the fit no longer matches what its form asks for (the form
    // changed since): it is drawn dashed. Every new fit, restored fit and
    // forgotten fit is not stale.
    bool Stale() const { return m_bStale; }
    void SetStale(bool stale) { m_bStale = stale; }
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

    // The keeper of this window's document; empty for none (nothing can be kept).
    void SetKeeper(Keeper keeper) { m_keeper = std::move(keeper); }
    // Whether the fit shown over doc's chart can be kept.
    bool CanKeep(const CWQDDoc& doc) const { return m_keeper && ShownFor(doc); }
    // Hands the shown fit to the keeper; false when there is none to keep.
    bool Keep(const CWQDDoc& doc) const;
    // Shows a kept fit of doc; false (nothing changes) when doc's data are
    // not those it was made from.
    bool Restore(const CWQDDoc& doc, const KeptFit& kept);

    // Whether the window draws the residuals in a strip below the chart.
    bool m_bShowResiduals = false;

private:
    void Changed() const;
    void Remember(const CWQDDoc& doc, const FitRequest& asked, const FitRequest& request);

    std::optional<ExpFitOutcome> m_outcome;
    std::optional<EachAverageFits> m_each;
    std::optional<ComponentChoice> m_choice;
    FitRequest m_request;
    FitRequest m_asked;
    bool m_bStale = false;
    std::optional<DocumentDataSnapshot> m_data;
    std::function<void()> m_observer;
    Keeper m_keeper;
};

// The fit window of a range of the chart's time axis (a zoom): as times in µs.
FitWindow FitWindowOfRange(const CWQDDoc& doc, const AxisRange& timeAxis);
