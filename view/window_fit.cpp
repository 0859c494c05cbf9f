#include "view/window_fit.h"

#include "record/wqddoc.h"
#include "view/result_presentation.h"

const ExpFitOutcome& WindowFit::Fit(const CWQDDoc& doc, const FitRequest& request) {
    m_outcome = FitDocument(doc, request);
    m_data.emplace(doc);
    Changed();
    return *m_outcome;
}

const ExpFit* WindowFit::ShownFor(const CWQDDoc& doc) const {
    if (!m_outcome || !m_outcome->Ok() || !m_data->Matches(doc)) {
        return nullptr;
    }
    return &m_outcome->fit;
}

void WindowFit::Clear() {
    if (!m_outcome) {
        return;
    }
    m_outcome.reset();
    m_data.reset();
    Changed();
}

bool WindowFit::ForgetIfDataChanged(const CWQDDoc& doc) {
    if (!m_data || m_data->Matches(doc)) {
        return false;
    }
    Clear();
    return true;
}

void WindowFit::Changed() const {
    if (m_observer) {
        m_observer();
    }
}

FitWindow FitWindowOfRange(const CWQDDoc& doc, const AxisRange& timeAxis) {
    return {TimeOfChartX(doc, timeAxis.min), TimeOfChartX(doc, timeAxis.max)};
}
