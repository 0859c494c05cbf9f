#pragma once
// The output folder of a series, opened once and then used through that
// opening, so that nothing the series does there can be sent elsewhere by a
// symbolic link or by a folder put in the folder's place. Nothing there is
// read or written through a link: each write goes to a new file renamed over
// its name (a link at the name is replaced, what it points to left alone),
// and only the user's own regular files of at most 16 MiB are read.
//
// A series that runs holds the folder's lock, the file ".series.lock" with
// its process id, which keeps a second series out. The system drops the
// lock when the process ends, however it ends: a lock file left by a process
// that ended does not count.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/file_lock.h"
#include "framework/private_folder.h"
#include "framework/regular_file.h"

inline constexpr const char* kSeriesLockName = ".series.lock";
inline constexpr std::size_t kMaxSeriesFileBytes = 16 * 1024 * 1024;

// What an entry of mode is, in words: "a symbolic link", "a FIFO", "a
// device", "a socket", "a folder", "a regular file".
const char* EntryKindText(mode_t mode);

class SeriesOutputFolder {
public:
    enum class Lock {
        Look,  // refused when another series holds the lock; nothing is changed
        Take,  // the lock is taken and held while the object lives
    };

    // Opens the existing folder at path. Null, with the reason in error, when
    // it cannot be opened, when PrivateFolder::OpenOwn refuses it (another
    // user's folder, one that every user may write), or when another series
    // holds its lock: "The folder out is in use by another series (process 4711)."
    static std::unique_ptr<SeriesOutputFolder> Open(const std::string& path, Lock lock,
                                                    std::string& error);
    // Gives up the lock, when it was taken, and removes the lock file.
    ~SeriesOutputFolder();
    SeriesOutputFolder(const SeriesOutputFolder&) = delete;
    SeriesOutputFolder& operator=(const SeriesOutputFolder&) = delete;

    const std::string& Path() const { return m_folder->Path(); }
    // The path of the file name in the folder, for messages and for others.
    std::string PathOf(const std::string& name) const;
    // The entries of the folder, each as it stands (a link not followed).
    std::vector<PrivateFolder::Entry> List() const;

    // The content of the file name, when it is a regular file of the user's
    // of at most kMaxSeriesFileBytes; else why not ("it belongs to another
    // user", "it is a symbolic link", ...).
    RegularFileText Read(const std::string& name) const;
    // Writes content as the file name: a new file, forced to the disk and
    // renamed over the name. A folder at the name is refused; anything else
    // there is replaced (a symbolic link itself, never what it points to).
    // "" on success, else the message naming the file and the cause:
    // "Cannot save file out/a-002.wqd: No space left on device."
    std::string Write(const std::string& name, std::string_view content) const;

private:
    SeriesOutputFolder(std::unique_ptr<PrivateFolder> folder, FileLock lock);

    std::unique_ptr<PrivateFolder> m_folder;
    FileLock m_lock;
};
