/*
 * Runs jobs one at a time on a thread that sleeps until Run or a stop wakes it.
 */
#include "analysis/fit_thread.h"

#include <utility>

FitThread::~FitThread() {
    m_thread.request_stop();
}

void FitThread::Run(Job job) {
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = std::move(job);
    }
    m_changed.notify_all();
    if (!m_thread.joinable()) {
        m_thread = std::jthread([this](std::stop_token stop) { Loop(stop); });
    }
}

void FitThread::DropWaiting() {
    const std::lock_guard lock(m_mutex);
    m_waiting.reset();
}

void FitThread::Loop(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    // After a stop the wait still returns true if a job waits, so the second test is what drops
    // that job.
    while (m_changed.wait(lock, stop, [this] { return m_waiting.has_value(); }) &&
           !stop.stop_requested()) {
        Job job = std::move(*m_waiting);
        m_waiting.reset();
        lock.unlock();
        job();
        lock.lock();
    }
}
