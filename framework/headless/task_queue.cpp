#include "framework/headless/task_queue.h"

#include <chrono>
#include <utility>

namespace {

// How long RunUntil waits for a task before it asks done() again, for
// conditions that other threads change without posting.
constexpr std::chrono::milliseconds kAskAgainAfter{5};

}  // namespace

void TaskQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_posted.notify_one();
}

void TaskQueue::RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            if (!m_posted.wait_for(lock, kAskAgainAfter, [this] { return !m_tasks.empty(); })) {
                continue;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}
