/*
 * Fit leaves a request in m_waiting, and Run takes it on the worker thread; m_mutex guards that
 * slot and the counter.
 */
#include "series/together_fit.h"

#include <utility>

#include "record/wqddoc.h"

TogetherFit::TogetherFit(Done done)
    : m_done(std::move(done)), m_thread([this](std::stop_token stop) { Run(stop); }) {}

TogetherFit::~TogetherFit() {
    m_thread.request_stop();
}

std::uint64_t TogetherFit::Fit(std::shared_ptr<const ResolvedSeries> series, Documents docs,
                               std::vector<SummaryRow> rows) {
    const std::lock_guard lock(m_mutex);
    m_waiting = Request{++m_asked, std::move(series), std::move(docs), std::move(rows)};
    m_changed.notify_all();
    return m_asked;
}

void TogetherFit::Run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // With a request waiting, wait returns true even after a stop; the second check drops it.
    while (m_changed.wait(lock, stop, [this] { return m_waiting.has_value(); }) &&
           !stop.stop_requested()) {
        Request request = std::move(*m_waiting);
        m_waiting.reset();
        // Unlocked while fitting and reporting, so Fit need not wait and done may call it.
        lock.unlock();
        FitRowsTogether(*request.series, request.docs, request.rows);
        m_done(request.number, std::move(request.rows));
        lock.lock();
    }
}
