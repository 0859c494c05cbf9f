/*
 * A look runs on one worker thread that lists the document files, compares each stamp with the
 * known ones and summarises only the files that differ. Work calls no report itself: it hands each
 * to Post, whose task runs on the owner's thread and does nothing unless its generation is still
 * the latest. m_nGeneration and m_bRunning need no lock, because the worker touches them only
 * inside such tasks. A look that runs to its end posts started, then its batches, then finished.
 */
#include "record/folder_scan.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "record/document_summary.h"

namespace {

FileStamp StampOf(const std::string& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.modified = std::filesystem::last_write_time(path, error).time_since_epoch().count();
    stamp.size = std::filesystem::file_size(path, error);
    return error ? FileStamp{} : stamp;
}

// The look is background work: the window's own thread goes first.
void YieldToTheWindow() {
    constexpr int kBackgroundNice = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
}

}  // namespace

FolderScan::FolderScan(PostBack postBack, Reports reports)
    : m_postBack(std::move(postBack)), m_reports(std::move(reports)) {}

FolderScan::~FolderScan() {
    m_worker = std::jthread();  // stops the look and waits for it
}

void FolderScan::Start(const std::string& folder, bool recursive,
                       std::map<std::string, FileStamp> known) {
    // Joining the old worker first means that two looks never run at once; the new generation then
    // voids what the old one left in the queue. If a batch of look 1 still waits when look 2
    // starts, the test 1 == 2 in Post fails and the batch is dropped.
    m_worker = std::jthread();
    const int generation = ++m_nGeneration;
    m_bRunning = true;
    m_worker = std::jthread(
        [this, generation, folder, recursive, known = std::move(known)](std::stop_token stop) {
            Work(stop, generation, folder, recursive, known);
        });
}

void FolderScan::Post(int generation, std::function<void()> task) {
    m_postBack([this, generation, task = std::move(task)] {
        if (generation == m_nGeneration) {
            task();
        }
    });
}

void FolderScan::Work(const std::stop_token& stop, int generation, const std::string& folder,
                      bool recursive, const std::map<std::string, FileStamp>& known) {
    using Clock = std::chrono::steady_clock;
    YieldToTheWindow();
    Found found;
    found.folders.push_back(folder);
    const std::vector<std::string> files = FindDocumentFiles(folder, recursive, &found.folders);
    std::vector<std::pair<std::string, FileStamp>> toRead;
    for (const std::string& file : files) {
        found.files.insert(file);
        const FileStamp stamp = StampOf(file);
        const auto seen = known.find(file);
        // A zero stamp counts as unknown: the file is read even if known holds the same zeros.
        if (seen == known.end() || !(seen->second == stamp) || stamp == FileStamp{}) {
            toRead.emplace_back(file, stamp);
        }
    }
    Post(generation, [this, count = toRead.size()] { m_reports.started(count); });
    std::vector<ScannedDocument> batch;
    auto lastPost = Clock::now();
    const auto post = [&] {
        Post(generation,
             [this, read = std::move(batch)]() mutable { m_reports.read(std::move(read)); });
        batch = {};
        lastPost = Clock::now();
    };
    for (const auto& [file, stamp] : toRead) {
        // The stop is tested between files only, so Start and the destructor wait out the file
        // being read. A stopped look posts no finished report.
        if (stop.stop_requested()) {
            return;
        }
        batch.push_back({file, stamp, ListingRowOf(ReadDocumentSummary(file), folder)});
        if (batch.size() >= kBatchSize ||
            Clock::now() - lastPost >= std::chrono::milliseconds(kBatchMs)) {
            post();
        }
    }
    if (!batch.empty()) {
        post();
    }
    Post(generation, [this, found = std::move(found)]() mutable {
        m_bRunning = false;
        m_reports.finished(std::move(found));
    });
}
