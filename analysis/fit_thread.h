#pragma once
// A thread on which fits run one after the other, so that whoever asks for
// them never waits: a fit asked for while another is under way waits for it
// and replaces any that still waits (only the data as they are now matter).
// The thread is made by the first fit asked for.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class FitThread {
public:
    using Job = std::function<void()>;

    FitThread() = default;
    // Waits for the job under way; one still waiting is dropped.
    ~FitThread();
    FitThread(const FitThread&) = delete;
    FitThread& operator=(const FitThread&) = delete;

    // Runs job on the thread once the one under way is done, unless another
    // comes before it starts.
    void Run(Job job);
    // Drops the job still waiting.
    void DropWaiting();

private:
    void Loop(const std::stop_token& stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<Job> m_waiting;
    std::jthread m_thread;  // last: it starts once the rest is made
};
