#pragma once
// Tasks handed from any thread to the one thread that runs them: the
// user-interface thread of a program without windows. Posting never blocks
// for long; the running thread takes the tasks in the order they came.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TaskQueue {
public:
    void Post(std::function<void()> task);
    // Runs tasks as they come until done() is true; done() is asked after each
    // task and at least every few milliseconds.
    void RunUntil(const std::function<bool()>& done);

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};
