#pragma once
// A worker waits until the user-interface thread has done what it was handed
// (an average stored and written, a decision taken on it), so that nothing
// more is measured before it, however fast the clock runs. A stop ends the
// wait at once.

#include <condition_variable>
#include <mutex>
#include <stop_token>

class Handover {
public:
    void Done() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }
    void Wait(const std::stop_token& stop) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, stop, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_done = false;
};
