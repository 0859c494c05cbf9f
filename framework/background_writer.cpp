/*
 * Callers queue replacements and removals under one mutex; a single thread takes them from the
 * front and carries each out with the mutex released, so a slow disk does not hold up the next
 * request. One condition variable serves both directions, waking the thread for a new task and
 * Flush after a finished one.
 */
#include "framework/background_writer.h"

#include <unistd.h>

#include <cerrno>

#include "framework/atomic_file.h"
#include "framework/file.h"
#include "framework/log.h"

BackgroundFileWriter::BackgroundFileWriter()
    : m_thread([this](std::stop_token stop) { Run(stop); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    Flush();
    // m_thread, declared last, is destroyed first and joins there, while the mutex and queue that
    // Run uses still exist.
    m_thread.request_stop();
}

void BackgroundFileWriter::Replace(const std::string& path, std::string content,
                                   unsigned newFileMode) {
    std::lock_guard lock(m_mutex);
    // Looking at the last task alone keeps the order: two replacements of A in a row become one,
    // but replace A, remove A, replace A stays three tasks.
    if (!m_tasks.empty() && m_tasks.back().path == path && m_tasks.back().content) {
        m_tasks.back().content = std::move(content);
    } else {
        m_tasks.push_back({path, std::move(content), newFileMode});
    }
    m_changed.notify_all();
}

void BackgroundFileWriter::Remove(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back({path, std::nullopt, 0});
    m_changed.notify_all();
}

void BackgroundFileWriter::Flush() {
    std::unique_lock lock(m_mutex);
    // m_busy covers the task that has left the queue but is still being carried out; an empty
    // queue alone would end the wait too early.
    m_changed.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void BackgroundFileWriter::Run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // After a stop request this wait still returns true while tasks remain, so the loop ends only
    // on an empty queue.
    while (m_changed.wait(lock, stop, [this] { return !m_tasks.empty(); })) {
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        lock.unlock();
        Carry(task);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

void BackgroundFileWriter::Carry(const Task& task) {
    if (task.content) {
        if (std::string error = ReplaceFileAtomically(task.path, *task.content, task.newFileMode);
            !error.empty()) {
            LogError(error);
        }
    } else if (::unlink(task.path.c_str()) != 0 && errno != ENOENT) {
        LogError(FileErrorText("remove", task.path, errno));
    }
}
