/*
 * Carries out the single steps of writing and replacing files on plain descriptors, and clears
 * away temporary files that were left over. The functions keep no state between calls: descriptors
 * passed in stay the caller's to close, and so does the one CreateTemporary returns. The order of
 * steps is the caller's too; for a replacement to survive a power cut, the bytes are synced before
 * the rename and the folder after it. An injected fault sets errno, so callers see it just like a
 * failed system call.
 */
#include "framework/file_steps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "framework/file_faults.h"
#include "framework/log.h"
#include "framework/message_text.h"

namespace {

constexpr std::time_t kStaleTemporaryAge = 60;  // seconds
constexpr int kCreateAttempts = 100;

// Repeats a call that a signal interrupted; any other error comes back at once with errno
// untouched.
int RetryOnInterrupt(auto call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// pwrite may write less than asked, so done advances by what was really written. With 10 bytes,
// offset 100 and chunk 4, the writes are 4 bytes at 100, 4 at 104 and 2 at 108. An interrupted
// write counts as another Write step when it is tried again. After a failure the part already
// written stays in the file.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset, std::size_t chunk) {
    if (chunk == 0) {
        chunk = FileWriteChunk();
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (FileFaultInjected(FileStep::Write)) {
            return false;
        }
        std::size_t count = std::min(chunk, bytes.size() - done);
        ssize_t put = ::pwrite(fd, bytes.data() + done, count, offset + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool SyncFile(int fd) {
    return !FileFaultInjected(FileStep::Sync) &&
           RetryOnInterrupt([fd] { return ::fsync(fd); }) == 0;
}

bool TruncateFile(int fd, off_t length) {
    return !FileFaultInjected(FileStep::Truncate) &&
           RetryOnInterrupt([fd, length] { return ::ftruncate(fd, length); }) == 0;
}

// After a failure bytes still has the full size, but only its first part was read.
bool ReadAll(int fd, std::size_t size, std::string& bytes) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            errno = EIO;  // the file shrank under us
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool RenameWithin(int dirFd, const std::string& from, const std::string& to) {
    return !FileFaultInjected(FileStep::Rename) &&
           ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

bool RandomNumber(unsigned long long& number) {
    return ::getentropy(&number, sizeof number) == 0;
}

// Only a name already taken leads to another try, with a new random number; other errors end the
// attempts.
int CreateTemporary(int dirFd, const std::string& prefix, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        unsigned long long unique = 0;
        if (!RandomNumber(unique)) {
            return -1;
        }
        name = prefix + "." + std::to_string(::getpid()) + "-" + std::to_string(unique) + ".tmp";
        if (FileFaultInjected(FileStep::CreateTemporary)) {
            return -1;
        }
        int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool CanCreateFileIn(const std::string& folder) {
    std::string name;
    // The leading point and the name's form let IsTemporaryName recognize this file, should it
    // ever be left behind.
    const int fd = CreateTemporary(AT_FDCWD, folder + "/.write-check", 0600, name);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (!name.starts_with('.') || !name.ends_with(kSuffix)) {
        return false;
    }
    // ".a.wqd.12-34.tmp" becomes ".a.wqd.12-34"; its last point is at 6, which leaves "12-34" to
    // check. ".12-34.tmp" is refused, because its last point is also its first.
    name.remove_suffix(kSuffix.size());
    auto dot = name.find_last_of('.');
    if (dot == 0 || dot == std::string_view::npos) {
        return false;
    }
    std::string_view number = name.substr(dot + 1);
    auto dash = number.find('-');
    return dash != std::string_view::npos && AllDigits(number.substr(0, dash)) &&
           AllDigits(number.substr(dash + 1));
}

void RemoveStaleTemporaries(int dirFd, const std::string& folder) {
    // closedir closes the descriptor that fdopendir took over, so the folder is opened anew and
    // dirFd stays open for the caller.
    int listed = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) {
            continue;
        }
        struct stat st {};
        // A young file may belong to a save still running; one exactly 60 seconds old is still
        // kept.
        if (::fstatat(listed, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime <= kStaleTemporaryAge) {
            continue;
        }
        if (::unlinkat(listed, entry->d_name, 0) == 0) {
            LogNote("removed " + FileNameInMessage(folder + "/" + entry->d_name) +
                    ", left by a save that did not finish");
        }
    }
    ::closedir(dir);
}

void SyncFolder(int dirFd, const std::string& folder) {
    int fd = FileFaultInjected(FileStep::SyncFolder)
                 ? -1
                 : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open and an injected fault both arrive here as -1 with errno set, and end in the
    // note below.
    if (fd >= 0 && (RetryOnInterrupt([fd] { return ::fsync(fd); }) == 0 || errno == EINVAL)) {
        ::close(fd);
        return;
    }
    LogNote("could not force the folder " + FileNameInMessage(folder) +
            " to the disk: " + std::strerror(errno));
    if (fd >= 0) {
        ::close(fd);
    }
}
