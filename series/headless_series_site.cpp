/*
 * Serves a series with one owned document at a time and passes its events on to optional
 * functions. The pointer from OpenStepDocument is valid until StepDocumentDone or the next
 * OpenStepDocument, whichever comes first. SeriesEnded stores the outcome that Outcome() returns.
 */
#include "series/headless_series_site.h"

#include "record/wqddoc.h"

CWQDDoc* HeadlessSeriesSite::OpenStepDocument(const SeriesStep& step, const std::string& path) {
    // An unset function has to be skipped, because calling an empty std::function throws.
    if (onOpen) {
        onOpen(step, path);
    }
    m_doc = std::make_unique<CWQDDoc>();
    m_doc->SetPathName(path);
    return m_doc.get();
}

void HeadlessSeriesSite::StepDocumentDone(CWQDDoc&) {
    m_doc.reset();
}

void HeadlessSeriesSite::SeriesProgress(const std::string& text, int stepsDone, int steps) {
    if (onProgress) {
        onProgress(text, stepsDone, steps);
    }
}

void HeadlessSeriesSite::SeriesEnded(const SeriesOutcome& outcome) {
    m_outcome = outcome;
}

void HeadlessSeriesSite::InstrumentLost(std::size_t index, const LinkLoss& loss) {
    if (onLost) {
        onLost(index, loss);
    }
}

void HeadlessSeriesSite::InstrumentBack(std::size_t index, const LinkLoss& loss) {
    if (onBack) {
        onBack(index, loss);
    }
}
