#pragma once
// Writes and removes files on a thread of its own, in the order they were
// asked for, so that the thread that asks (the user-interface thread) never
// waits for the disk: files of a private folder (PrivateFolder), and the
// user's files by their path (ReplaceFileAtomically). Each write puts the
// whole content in place at once. A failure goes to the log and to the
// failure handler.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/private_folder.h"

class BackgroundFileWriter {
public:
    // onFailure gets the message of each failed write or removal, on the
    // writer's thread.
    explicit BackgroundFileWriter(std::function<void(const std::string&)> onFailure = {});
    // Carries out what was asked for, then ends the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Writes content as the file name of folder, mode 0600: a new file when
    // isNew (nothing of that name may exist), else replacing the file. A
    // replacement of the same file still waiting is dropped: only the newest
    // content matters.
    void Write(std::shared_ptr<const PrivateFolder> folder, const std::string& name,
               std::string content, bool isNew);
    // Removes the file once what was asked for before is done.
    void Remove(std::shared_ptr<const PrivateFolder> folder, const std::string& name);
    // Replaces the user's file at path with content as ReplaceFileAtomically
    // does (a symbolic link is followed, the file keeps its permissions), and
    // then calls done, on the writer's thread, with "" or the message of the
    // failure. A replacement of the same file still waiting takes this
    // content instead, and both done are told how it went.
    void Replace(const std::string& path, std::string content,
                 std::function<void(const std::string& error)> done);
    // Waits until everything asked for so far is done.
    void Flush();

private:
    struct Task {
        std::shared_ptr<const PrivateFolder> folder;  // none: name is the user's path
        std::string name;
        std::optional<std::string> content;  // none: remove the file
        bool isNew = false;
        std::function<void(const std::string& error)> done;
    };

    // Queues a write of content, or gives it to the same write still waiting.
    void Queue(Task task);
    void Run(std::stop_token stop);
    // The message of the failure; "" when the task was carried out.
    std::string Carry(const Task& task) const;

    std::function<void(const std::string&)> m_onFailure;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    std::jthread m_thread;  // last: it starts once the rest is made
};
