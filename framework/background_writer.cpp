/*
 * Callers queue tasks under one mutex, and a single thread takes them from the front and carries
 * them out one at a time. Flush and the thread wait on the same condition variable, for opposite
 * states: nothing left to do, and something to do. Errors come back as text, where an empty string
 * means success.
 */
#include "framework/background_writer.h"

#include <cerrno>

#include "framework/file.h"
#include "framework/log.h"

namespace {

constexpr mode_t kPrivateFileMode = 0600;

}  // namespace

BackgroundFileWriter::BackgroundFileWriter(std::function<void(const std::string&)> onFailure)
    : m_onFailure(std::move(onFailure)), m_thread([this](std::stop_token stop) { Run(stop); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    Flush();
    m_thread.request_stop();
}

void BackgroundFileWriter::Write(std::shared_ptr<const PrivateFolder> folder,
                                 const std::string& name, std::string content, bool isNew) {
    Queue({std::move(folder), name, std::move(content), isNew, {}, {}});
}

void BackgroundFileWriter::Replace(const std::string& name, std::string content, ReplaceWrite write,
                                   std::function<void(const std::string& error)> done) {
    Queue({nullptr, name, std::move(content), false, std::move(write), std::move(done)});
}

void BackgroundFileWriter::Queue(Task task) {
    std::lock_guard lock(m_mutex);
    Task* waiting = m_tasks.empty() ? nullptr : &m_tasks.back();
    // Only the last waiting task is compared, so content never moves ahead of another task queued
    // in between. The waiting task keeps its isNew: a create followed by a replace stays one
    // create, with the newer content.
    if (task.folder && waiting && waiting->folder == task.folder && waiting->name == task.name &&
        waiting->content) {
        waiting->content = std::move(task.content);
    } else {
        m_tasks.push_back(std::move(task));
    }
    // Wakes all, because a single wake-up could reach a thread in Flush instead of the writer.
    m_changed.notify_all();
}

void BackgroundFileWriter::Remove(std::shared_ptr<const PrivateFolder> folder,
                                  const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back({std::move(folder), name, std::nullopt, false, {}, {}});
    m_changed.notify_all();
}

void BackgroundFileWriter::Flush() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void BackgroundFileWriter::Run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // After a stop request the wait still returns true while tasks remain, so the queue is drained
    // before the thread ends.
    while (m_changed.wait(lock, stop, [this] { return !m_tasks.empty(); })) {
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Set under the same lock as the pop; otherwise Flush could find the queue empty while
        // this task is still unwritten.
        m_busy = true;
        // Disk work and callbacks run unlocked, so callers can go on queuing and a callback may
        // queue more. A callback must not call Flush: m_busy stays true until it returns.
        lock.unlock();
        const std::string error = Carry(task);
        if (!error.empty()) {
            LogError(error);
            if (m_onFailure) {
                m_onFailure(error);
            }
        }
        if (task.done) {
            task.done(error);
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

std::string BackgroundFileWriter::Carry(const Task& task) const {
    if (!task.folder) {
        return task.write(*task.content);
    }
    const PrivateFolder& folder = *task.folder;
    if (!task.content) {
        // A file that is already gone counts as removed.
        if (!folder.Remove(task.name) && errno != ENOENT) {
            return FileErrorText("remove", folder.PathOf(task.name), errno);
        }
    } else if (!(task.isNew ? folder.Create(task.name, *task.content, kPrivateFileMode)
                            : folder.Replace(task.name, *task.content, kPrivateFileMode))) {
        return FileErrorText("save", folder.PathOf(task.name), errno);
    }
    return "";
}
