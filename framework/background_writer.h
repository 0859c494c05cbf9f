#pragma once
// Writes and removes files on a thread of its own, in the order they were
// asked for, so that the thread that asks (the user-interface thread) never
// waits for the disk. Each write replaces the file atomically
// (ReplaceFileAtomically); a failure goes to the log.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class BackgroundFileWriter {
public:
    BackgroundFileWriter();
    // Carries out what was asked for, then ends the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Replaces path's content; a new file gets newFileMode less the user's
    // mask. A replacement of the same path still waiting is dropped: only the
    // newest content matters.
    void Replace(const std::string& path, std::string content, unsigned newFileMode);
    // Removes path once what was asked for before is done.
    void Remove(const std::string& path);
    // Waits until everything asked for so far is done.
    void Flush();

private:
    struct Task {
        std::string path;
        std::optional<std::string> content;  // none: remove the file
        unsigned newFileMode = 0;
    };

    void Run(std::stop_token stop);
    static void Carry(const Task& task);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    std::jthread m_thread;  // last: it starts once the rest is made
};
