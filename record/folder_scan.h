#pragma once
// The documents of a folder read off the user-interface thread: which
// document files there are (in its subfolders too, when asked), and the
// summary of each one that is new or changed since the last look (by its
// modification time and size). What is read comes back to the user-interface
// thread in batches, so that a table fills as the files are read; a file
// that cannot be read comes back with its message like any other. The owner
// says how work reaches its thread (a window's event queue).

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "record/document_listing.h"

struct FileStamp {
    std::int64_t modified = 0;  // nanoseconds of the file's clock
    std::uintmax_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ScannedDocument {
    std::string path;
    FileStamp stamp;
    ListingRow row;
};

class FolderScan {
public:
    // What one look found, at its end.
    struct Found {
        std::set<std::string> files;       // every document file there now
        std::vector<std::string> folders;  // the folder and the subfolders looked into
    };
    struct Reports {
        // How many files the look reads (new or changed).
        std::function<void(std::size_t toRead)> started;
        std::function<void(std::vector<ScannedDocument> batch)> read;
        std::function<void(Found found)> finished;
    };

    // Batches go out when they hold this many documents, or after this long.
    static constexpr std::size_t kBatchSize = 250;
    static constexpr int kBatchMs = 40;

    // Hands a task to the owner's (the user-interface) thread, from the
    // scan's worker; the owner drops the tasks that come after it is gone.
    using PostBack = std::function<void(std::function<void()> task)>;

    // The reports run where postBack puts them, never after a later look
    // started.
    FolderScan(PostBack postBack, Reports reports);
    // Stops a look that is going on and waits for it.
    ~FolderScan();
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Starts a look at folder, which stops one that is going on. Files whose
    // stamp known holds as it is now are not read again.
    void Start(const std::string& folder, bool recursive, std::map<std::string, FileStamp> known);
    bool IsRunning() const { return m_bRunning; }

private:
    void Work(const std::stop_token& stop, int generation, const std::string& folder,
              bool recursive, const std::map<std::string, FileStamp>& known);
    // Runs task on the owner's thread if the look of generation is still the latest.
    void Post(int generation, std::function<void()> task);

    PostBack m_postBack;
    Reports m_reports;
    int m_nGeneration = 0;  // of the latest look; read and written on the owner's thread
    bool m_bRunning = false;
    std::jthread m_worker;
};
