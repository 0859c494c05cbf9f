#pragma once
// Recovery files: after each completed average a measured document is
// written, as a saved document file holds it, to a file of its own in the
// recovery folder, so that a crash, a kill or a power cut loses no completed
// average. The file goes when the document is saved or closed. At start-up
// the files that a program which ended without saving left behind are found
// (Leftovers) and restored or removed.
//
// A file is named "unsaved-PID-N-YYYYMMDDhhmmss.wqd" (the process, a number
// counted in the process, the time of the first write in UTC), mode 0600 in a
// folder of mode 0700. Used from the user-interface thread; the writing itself
// happens on a thread of the store's own.

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/background_writer.h"

class CDocument;

// The folder of the program's recovery files: STATE/WQD/recovery in the
// user's state folder (UserStateFolder); "" when there is none.
std::string DefaultRecoveryFolder();

// The name of a recovery file; the process id in a name, nothing when the
// name is not one of a recovery file.
std::string RecoveryFileName(long pid, unsigned number, std::time_t firstWritten);
std::optional<long> RecoveryFileOwner(std::string_view name);

// How long a recovery file that could not be read is kept after it was moved
// aside (PATH.bad), for whoever wants to look at it.
inline constexpr int kDamagedKeptDays = 30;

// A recovery file that a program which ended left behind.
struct RecoveryFile {
    std::string path;
    std::time_t written = 0;  // when it was last written
};

class CRecoveryStore {
public:
    // The store of folder; "" keeps no files.
    explicit CRecoveryStore(std::string folder);
    // Finishes the writes and removals handed over.
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    const std::string& Folder() const { return m_folder; }

    // Writes doc to its recovery file (named at its first write). The document
    // is serialised at once; the file is written on the store's thread. A
    // failure goes to the log.
    void Write(CDocument& doc);
    // doc was saved or closed: its recovery file is removed.
    void Discard(const CDocument& doc);
    // The recovery file of doc, "" when it has none.
    std::string PathOf(const CDocument& doc) const;
    // Waits until the writes and removals handed over are done.
    void Flush();

    // The recovery files in the folder that belong to no running program and
    // to no document of this store, oldest first. Other files are passed over.
    std::vector<RecoveryFile> Leftovers() const;
    // file was restored as doc: it becomes doc's recovery file (under a name
    // of this process, so that no other program takes it for left behind).
    void Adopt(const CDocument& doc, const RecoveryFile& file);
    // The user declined file: it is removed.
    static void Remove(const RecoveryFile& file);
    // file cannot be read: it is renamed to PATH.bad, out of the way of the
    // next start, and stamped with the time of the move. The new path, or ""
    // when it could not be renamed.
    static std::string MoveAside(const RecoveryFile& file);
    // Removes the files moved aside more than kDamagedKeptDays before now.
    // Other files are left alone.
    void RemoveOldDamaged(std::time_t now) const;

private:
    // The folder exists and this process holds its lock in it.
    bool Prepare();
    std::string NewPath() const;

    std::string m_folder;
    bool m_bLocked = false;
    std::map<const CDocument*, std::string> m_files;
    BackgroundFileWriter m_writer;
};
