#pragma once
// Writes and removes files on a thread of its own, in the order they were
// asked for, so that the thread that asks (the user-interface thread) never
// waits for the disk: files of a private folder (PrivateFolder), and others
// by a write of the caller's (a series' output folder). Each write puts the
// whole content in place at once. A failure goes to the log and to the
// failure handler.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
    // Puts content in place of the file that name stands for with write,
    // which returns "" or the message of its failure ("Cannot save file
    // out/a-002.wqd: No space left on device."), and then calls done with
    // that, both on the writer's thread. Every replacement asked for is
    // carried out, in turn.
    using ReplaceWrite = std::function<std::string(std::string_view content)>;
    void Replace(const std::string& name, std::string content, ReplaceWrite write,
                 std::function<void(const std::string& error)> done);
    // Waits until everything asked for so far is done.
    void Flush();

private:
    struct Task {
        std::shared_ptr<const PrivateFolder> folder;  // none: write puts the content in place
        std::string name;
        std::optional<std::string> content;  // none: remove the file
        bool isNew = false;
        ReplaceWrite write;
        std::function<void(const std::string& error)> done;
    };

    // Queues a task; a private folder's write of content gives it to the same
    // write still waiting.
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
