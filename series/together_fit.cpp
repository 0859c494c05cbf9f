#include "series/together_fit.h"

#include <utility>

#include "record/wqddoc.h"

TogetherFit::TogetherFit(Done done) : m_done(std::move(done)) {}

std::uint64_t TogetherFit::Fit(std::shared_ptr<const ResolvedSeries> series, Documents docs,
                               std::vector<SummaryRow> rows) {
    m_thread.Run([this, number = ++m_asked, series = std::move(series), docs = std::move(docs),
                  rows = std::move(rows)]() mutable {
        FitRowsTogether(*series, docs, rows);
        m_done(number, std::move(rows));
    });
    return m_asked;
}
