/*
 * Opens a series' folder, guards it with a lock file and does the reading and writing through that
 * one opening. Open either looks whether another series holds the lock or takes it, and the object
 * then owns both folder and lock until it is destroyed. A holder writes its process id into the
 * lock file, which LockHolder reads for the message that refuses a second series. Failures come
 * back as text, not as exceptions.
 */
#include "series/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "framework/file.h"
#include "framework/log.h"
#include "framework/message_text.h"

namespace {

// Together these limit the wait to about 50 ms: 50 tries with 1000 µs after each.
constexpr int kPidReadAttempts = 50;
constexpr useconds_t kPidReadRetryUs = 1000;
constexpr std::size_t kMaxPidText = 32;

// The process id in the lock file of folder. A holder writes it just after
// it took the lock: a few tries get past that moment.
std::optional<long> LockHolder(const PrivateFolder& folder) {
    for (int attempt = 0; attempt < kPidReadAttempts; ++attempt) {
        const RegularFileText text =
            ReadRegularFile(folder.Fd(), kSeriesLockName, kMaxPidText, LinkAtName::Refuse);
        // A file that cannot be read ends the search at once; only one without a usable number is
        // tried again.
        if (!text.bytes) {
            return std::nullopt;
        }
        char* end = nullptr;
        const long pid = std::strtol(text.bytes->c_str(), &end, 10);
        // "4711\n" gives 4711, as strtol stops at the line end. A file still empty gives 0 and
        // leads to another try.
        if (pid > 0 && end != text.bytes->c_str()) {
            return pid;
        }
        ::usleep(kPidReadRetryUs);
    }
    return std::nullopt;
}

std::string InUseText(const PrivateFolder& folder) {
    // The id is only a detail of the message: without it the folder is still reported as in use.
    const std::optional<long> pid = LockHolder(folder);
    return "The folder " + FileNameInMessage(folder.Path()) + " is in use by another series" +
           (pid ? " (process " + std::to_string(*pid) + ")." : std::string("."));
}

// Whether the lock file of folder is the user's own and held: only such a
// file can be a series' lock (another user's is replaced when the lock is taken).
bool IsHeldOwnLock(const PrivateFolder& folder) {
    struct stat st {};
    // The cheap tests come first, so IsLockHeld is not asked about a link, a device or another
    // user's file.
    return ::fstatat(folder.Fd(), kSeriesLockName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && IsLockHeld(folder, kSeriesLockName);
}

}  // namespace

const char* EntryKindText(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    // What matches none of the kinds above is called a regular file.
    return S_ISSOCK(mode) ? "a socket" : "a regular file";
}

std::unique_ptr<SeriesOutputFolder> SeriesOutputFolder::Open(const std::string& path, Lock lock,
                                                             std::string& error) {
    std::unique_ptr<PrivateFolder> folder = PrivateFolder::OpenOwn(path, error);
    if (!folder) {
        return nullptr;
    }
    // Stays empty for Lock::Look, so the destructor then leaves the lock file alone.
    FileLock held;
    if (lock == Lock::Look) {
        if (IsHeldOwnLock(*folder)) {
            error = InUseText(*folder);
            return nullptr;
        }
    } else {
        held = FileLock::Make(*folder, kSeriesLockName);
        if (!held.Held()) {
            // EWOULDBLOCK means that someone else holds the lock; any other errno is a real
            // failure to lock and is reported as such.
            error = errno == EWOULDBLOCK
                        ? InUseText(*folder)
                        : FileErrorText("lock", folder->PathOf(kSeriesLockName), errno);
            return nullptr;
        }
        // Who holds it, for the message of a series that finds it held.
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Emptied first, or a shorter id would leave the end of a longer one: "99\n" over
        // "12345\n" would give "99\n45\n". A failure is only logged, because the lock itself keeps
        // others out, not the text.
        if (::ftruncate(held.Fd(), 0) != 0 || ::pwrite(held.Fd(), pid.data(), pid.size(), 0) < 0) {
            LogNote("the lock of " + FileNameInMessage(path) + " does not name its process: " +
                    FileErrorText("write", kSeriesLockName, errno));
        }
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<SeriesOutputFolder>(
        new SeriesOutputFolder(std::move(folder), std::move(held)));
}

SeriesOutputFolder::SeriesOutputFolder(std::unique_ptr<PrivateFolder> folder, FileLock lock)
    : m_folder(std::move(folder)), m_lock(std::move(lock)) {}

// The lock is let go only after this body, when the members are destroyed: m_lock first, then
// m_folder, the reverse of their declaration.
SeriesOutputFolder::~SeriesOutputFolder() {
    if (m_lock.Held()) {
        // Removed while held: a series that opened the file meanwhile finds
        // it no longer named and makes a new one.
        m_folder->Remove(kSeriesLockName);
    }
}

std::string SeriesOutputFolder::PathOf(const std::string& name) const {
    return m_folder->PathOf(name);
}

std::vector<PrivateFolder::Entry> SeriesOutputFolder::List() const {
    return m_folder->List();
}

RegularFileText SeriesOutputFolder::Read(const std::string& name) const {
    RegularFileText text =
        ReadRegularFile(m_folder->Fd(), name, kMaxSeriesFileBytes, LinkAtName::Refuse);
    // The content is dropped and replaced by a reason, so a caller that tests bytes cannot use
    // another user's file by accident.
    if (text.bytes && text.owner != ::geteuid()) {
        return {std::nullopt, "it belongs to another user", EPERM};
    }
    return text;
}

std::string SeriesOutputFolder::Write(const std::string& name, std::string_view content) const {
    struct stat st {};
    // The entry is looked at only to refuse a folder and to log an unusual kind. When nothing is
    // there, fstatat fails and the write goes ahead.
    if (::fstatat(m_folder->Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return FileErrorText("save", PathOf(name), kNotRegularFile);
        }
        if (!S_ISREG(st.st_mode)) {
            LogNote(FileNameInMessage(PathOf(name)) + " was " + EntryKindText(st.st_mode) +
                    ": replaced by the series' file, never written through");
        }
    }
    if (!m_folder->Replace(name, content, 0666)) {
        return FileErrorText("save", PathOf(name), errno);
    }
    return "";
}
