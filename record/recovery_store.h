#pragma once
// Recovery files: after each completed average a measured document is
// written, as a saved document file holds it, to a file of its own in the
// recovery folder, so that a crash, a kill or a power cut loses no completed
// average. The file goes when the document is saved or closed. At start-up
// the files that a program which ended without saving left behind are found
// (Leftovers) and restored or removed.
//
// A file is named "unsaved-PID-YYYYMMDDhhmmss-R.wqd" (the process, the time
// of the first write in UTC, and R, 16 random hexadecimal digits that nobody
// can guess), mode 0600, in a private folder (PrivateFolder: the user's own,
// written by nobody else, opened once). Files are only ever created new and
// replaced by renaming, so that nothing planted in the folder is written
// through. Used from the user-interface thread; the writing itself happens on
// a thread of the store's own.

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/background_writer.h"
#include "record/recovery_lock.h"

class CDocument;

// The folder of the program's recovery files: STATE/WQD/recovery in the
// user's state folder (UserStateFolder); "" when there is none.
std::string DefaultRecoveryFolder();

// The name of a recovery file; the process id in a name, nothing when the
// name is not one of a recovery file. Names of the form
// "unsaved-PID-N-YYYYMMDDhhmmss.wqd", which earlier versions wrote, are
// recovery files too.
std::string RecoveryFileName(long pid, std::time_t firstWritten, unsigned long long random);
std::optional<long> RecoveryFileOwner(std::string_view name);

// How long a recovery file that could not be read is kept, renamed to
// NAME.bad, before a start-up removes it.
constexpr int kSetAsideKeptDays = 30;
constexpr std::time_t kSetAsideKeptSeconds = std::time_t{kSetAsideKeptDays} * 24 * 60 * 60;

// A recovery file that a program which ended left behind, locked for this
// program while the object lives, so that no other program offers it.
struct RecoveryFile {
    std::string path;
    std::string name;         // in the recovery folder
    std::time_t written = 0;  // when it was last written
    FileLock lock;
};

class CRecoveryStore {
public:
    // The store of folder; "" keeps no files.
    explicit CRecoveryStore(std::string folder);
    // Finishes the writes and removals handed over.
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    const std::string& Folder() const { return m_folderPath; }

    // Called, on the user-interface thread, the first time a recovery file
    // cannot be kept, with the cause as a sentence: the folder cannot be
    // made or is refused (recovery is then off for the rest of the
    // program's run), or a write failed (later writes are still tried).
    void SetProblemHandler(std::function<void(const std::string&)> handler);

    // Writes doc to its recovery file (named at its first write). The document
    // is serialised at once; the file is written on the store's thread. A
    // failure goes to the log and to the problem handler.
    void Write(CDocument& doc);
    // doc was saved or closed: its recovery file is removed.
    void Discard(const CDocument& doc);
    // The recovery file of doc, "" when it has none.
    std::string PathOf(const CDocument& doc) const;
    // Waits until the writes and removals handed over are done.
    void Flush();

    // The recovery files in the folder that belong to no running program, to
    // no document of this store and to no other program offering them,
    // oldest first, each locked. Other files are passed over.
    std::vector<RecoveryFile> Leftovers();
    // file was restored as doc: it becomes doc's recovery file, mode 0600,
    // under a name of this process, so that no other program takes it for
    // left behind.
    void Adopt(const CDocument& doc, const RecoveryFile& file);
    // The user declined file: it is removed.
    void Remove(const RecoveryFile& file);
    // file cannot be read: it is renamed to PATH.bad, out of the way of the
    // next start, and kept for kSetAsideKeptSeconds from now. The new path,
    // or "" when it could not be renamed.
    std::string MoveAside(const RecoveryFile& file);
    // Removes the files set aside longer ago than kSetAsideKeptSeconds.
    void RemoveExpiredSetAside();

private:
    struct OwnFile {
        std::string name;
        bool written = false;  // it exists: later writes replace it
    };

    // The folder is open and this process holds its lock in it.
    bool Prepare();
    // A new name for a file of this process; nothing (after the problem was
    // reported) without a random number.
    std::optional<std::string> NewName();
    void ReportProblem(const std::string& cause);
    // The same from the writer's thread.
    void PostProblem(const std::string& cause);

    std::string m_folderPath;
    // Open and locked once Prepare succeeded.
    std::shared_ptr<const PrivateFolder> m_folder;
    bool m_bOff = false;  // Prepare failed: no more tries
    bool m_bProblemReported = false;
    std::function<void(const std::string&)> m_problemHandler;
    std::map<const CDocument*, OwnFile> m_files;
    // Lets tasks posted by the writer's thread know that the store is gone.
    struct Alive {};
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
    const std::weak_ptr<Alive> m_aliveForTasks = m_alive;
    BackgroundFileWriter m_writer;  // last: its thread stops before the rest goes
};
