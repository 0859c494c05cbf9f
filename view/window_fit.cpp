/*
 * Holds the result of a window's last fit with a snapshot of the data it came from, and shows it
 * only while a document still matches that snapshot. Each new result first replaces or clears
 * those of the other kinds, then goes through Remember, and Changed comes last, so that the
 * observer finds the new state complete. The snapshot also marks that a result is held at all:
 * Remember sets it and Clear removes it.
 */
#include "view/window_fit.h"

#include "record/wqddoc.h"
#include "view/result_presentation.h"

void WindowFit::Remember(const CWQDDoc& doc, const FitRequest& asked, const FitRequest& request) {
    m_asked = asked;
    m_request = request;
    m_bStale = false;
    m_data.emplace(doc);
}

const ExpFitOutcome& WindowFit::Fit(const CWQDDoc& doc, const FitRequest& request) {
    m_each.reset();
    m_choice.reset();
    m_outcome = FitDocument(doc, request);
    Remember(doc, request, request);
    Changed();
    return *m_outcome;
}

const EachAverageFits& WindowFit::FitEach(const CWQDDoc& doc, const FitRequest& request) {
    m_outcome.reset();
    m_choice.reset();
    m_each = FitEachAverage(doc, request);
    Remember(doc, request, request);
    Changed();
    return *m_each;
}

const ComponentChoice& WindowFit::FitChoosingComponents(const CWQDDoc& doc,
                                                        const FitRequest& request) {
    m_each.reset();
    m_choice = ChooseComponents(doc, request);
    FitRequest chosen = request;
    if (m_choice->Ok()) {
        m_outcome = ExpFitOutcome{m_choice->Fit(), {}};
        chosen.components = static_cast<int>(m_choice->Fit().components.size());
    } else {
        // A refusal is kept as an outcome with its reason, and the request then keeps the
        // component count it was asked with.
        m_outcome = ExpFitOutcome{{}, m_choice->reason};
    }
    Remember(doc, request, chosen);
    Changed();
    return *m_choice;
}

void WindowFit::Show(const DocumentFitResult& result) {
    m_outcome = result.outcome;
    m_choice = result.choice;
    m_each = result.each;
    // A fit whose components the data chose was asked for with Auto.
    FitRequest asked = result.request;
    if (result.choice) {
        asked.components = 0;
    }
    // The snapshot comes from the data fitted, not from the window's document, so ShownFor gives
    // null if that has since moved on.
    Remember(*result.data, asked, result.request);
    Changed();
}

const ExpFit* WindowFit::ShownFor(const CWQDDoc& doc) const {
    // m_data can be read here because every path that sets an outcome also calls Remember.
    if (!m_outcome || !m_outcome->Ok() || !m_data->Matches(doc)) {
        return nullptr;
    }
    return &m_outcome->fit;
}

void WindowFit::Clear() {
    // With nothing held the observer is not called.
    if (!m_data) {
        return;
    }
    m_outcome.reset();
    m_each.reset();
    m_choice.reset();
    m_data.reset();
    m_bStale = false;
    Changed();
}

bool WindowFit::ForgetIfDataChanged(const CWQDDoc& doc) {
    if (!m_data || m_data->Matches(doc)) {
        return false;
    }
    Clear();
    return true;
}

bool WindowFit::Keep(const CWQDDoc& doc) const {
    const ExpFit* fit = ShownFor(doc);
    if (!m_keeper || !fit) {
        return false;
    }
    // Stores the request with the chosen count: an automatic choice of 2 components comes back
    // from Restore as a request for 2, without candidates.
    m_keeper(KeptFitToJson(KeepFit(doc, m_request, *fit)));
    return true;
}

bool WindowFit::Restore(const CWQDDoc& doc, const KeptFit& kept) {
    if (!KeptFitMatches(kept, doc)) {
        return false;
    }
    m_each.reset();
    m_choice.reset();
    m_outcome = ExpFitOutcome{kept.fit, {}};
    Remember(doc, kept.request, kept.request);
    Changed();
    return true;
}

void WindowFit::Changed() const {
    if (m_observer) {
        m_observer();
    }
}

FitWindow FitWindowOfRange(const CWQDDoc& doc, const AxisRange& timeAxis) {
    // On the log axis a range of 1 to 3 becomes 10 to 1000 µs.
    return {TimeOfChartX(doc, timeAxis.min), TimeOfChartX(doc, timeAxis.max)};
}
