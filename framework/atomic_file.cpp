#include "framework/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "framework/file.h"
#include "framework/log.h"

namespace {

constexpr std::size_t kDefaultWriteChunk = 64 * 1024;
constexpr int kMaxLinkHops = 40;                // as the system's own limit on a path
constexpr std::time_t kStaleTemporaryAge = 60;  // seconds
constexpr std::size_t kMaxBaseLength = 200;     // room for the suffix within a name's limit

// The fault hooks. Counted and checked under one lock: a save on another
// thread (a recovery file) may run at the same time.
struct FaultState {
    std::mutex mutex;
    std::array<int, 5> counts{};
    bool armed = false;
    FileStep step = FileStep::Write;
    int nth = 0;
    int error = 0;
    std::size_t writeChunk = kDefaultWriteChunk;
};

FaultState& Faults() {
    static FaultState state;
    return state;
}

// Counts one operation of step; true (with errno set) when it is to fail.
bool FaultInjected(FileStep step) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    int count = ++state.counts[static_cast<std::size_t>(step)];
    if (state.armed && state.step == step && state.nth == count) {
        errno = state.error;
        return true;
    }
    return false;
}

std::size_t WriteChunk() {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    return state.writeChunk;
}

int RetryOnInterrupt(auto call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Writes all of bytes at offset; false with errno set.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    const std::size_t chunk = WriteChunk();
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (FaultInjected(FileStep::Write)) {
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
    return !FaultInjected(FileStep::Sync) && RetryOnInterrupt([fd] { return ::fsync(fd); }) == 0;
}

// Reads the whole of a regular file of the given size; false with errno set.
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

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file the path names after following symbolic links, and its status
// (exists false when there is no such file yet). Errno on failure.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

bool ResolveTarget(const std::string& path, Target& target) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            target = {current, false, {}};
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = {current, true, st};
            return true;
        }
        std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length < 0) {
            return false;
        }
        std::string link(text.data(), static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : FolderOf(current) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// Whether name is one of this helper's temporary files: ".NAME.PID-N.tmp".
bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (!name.starts_with('.') || !name.ends_with(kSuffix)) {
        return false;
    }
    name.remove_suffix(kSuffix.size());
    auto dot = name.find_last_of('.');
    if (dot == 0 || dot == std::string_view::npos) {
        return false;
    }
    std::string_view number = name.substr(dot + 1);
    auto dash = number.find('-');
    auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash != std::string_view::npos && digits(number.substr(0, dash)) &&
           digits(number.substr(dash + 1));
}

// Removes the temporary files that earlier saves into folder left behind
// when they were killed. Failures are of no consequence to the save.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime <= kStaleTemporaryAge) {
            continue;
        }
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
            LogNote("removed " + folder + "/" + entry->d_name +
                    ", left by a save that did not finish");
        }
    }
    ::closedir(dir);
}

// Creates a temporary file of its own next to target; the descriptor, or -1
// with errno set.
int CreateTemporary(const Target& target, mode_t newFileMode, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target.path);
    const std::string base = NameOf(target.path).substr(0, kMaxBaseLength);
    // An existing file's bits are given to the temporary file before it is
    // renamed; until then nobody else may read it. A new file gets the bits
    // asked for less the user's mask.
    const mode_t mode = target.exists ? 0600 : newFileMode;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/." + base + "." + std::to_string(::getpid()) + "-" +
                   std::to_string(++counter) + ".tmp";
        if (FaultInjected(FileStep::CreateTemporary)) {
            return -1;
        }
        int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the temporary file the owner, group and permission bits of the file
// it replaces. The owner and the group are kept where the system permits
// (the group when the user belongs to it); the bits are set after them,
// since a change of owner clears the set-id bits.
bool TakeOwnershipAndMode(int fd, const struct stat& st) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

// Forces the folder's entries to the disk, so that the rename survives a
// power cut. The file already holds the new content when this fails, and the
// old one is gone: the save has succeeded, and the failure is only noted. A
// file system that cannot sync a folder says EINVAL.
void SyncFolder(const std::string& folder) {
    int fd = FaultInjected(FileStep::SyncFolder)
                 ? -1
                 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && (RetryOnInterrupt([fd] { return ::fsync(fd); }) == 0 || errno == EINVAL)) {
        ::close(fd);
        return;
    }
    LogNote("could not force the folder " + folder + " to the disk: " + std::strerror(errno));
    if (fd >= 0) {
        ::close(fd);
    }
}

// The normal way: a temporary file renamed over the target. Errno on failure,
// after the temporary file was removed.
bool ReplaceByRename(const Target& target, std::string_view content, mode_t newFileMode,
                     bool& noRoomForTemporary) {
    std::string tempPath;
    int fd = CreateTemporary(target, newFileMode, tempPath);
    if (fd < 0) {
        noRoomForTemporary = errno == EACCES || errno == EPERM || errno == EROFS;
        return false;
    }
    bool written = (!target.exists || TakeOwnershipAndMode(fd, target.st)) &&
                   WriteAllAt(fd, content, 0) && SyncFile(fd);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && !FaultInjected(FileStep::Rename) &&
        ::rename(tempPath.c_str(), target.path.c_str()) == 0) {
        SyncFolder(FolderOf(target.path));
        return true;
    }
    if (written) {
        error = errno;
    }
    ::unlink(tempPath.c_str());
    errno = error;
    return false;
}

// Writes over the target's own bytes. The old content is kept in memory: a
// failure puts it back, so that the file ends as it began. Errno on failure.
bool ReplaceInPlace(const Target& target, std::string_view content) {
    if (FaultInjected(FileStep::CreateTemporary)) {
        return false;
    }
    int fd = ::open(target.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    std::string old;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == target.st.st_ino &&
                st.st_dev == target.st.st_dev;
    if (!same) {
        ::close(fd);
        errno = EAGAIN;  // replaced by something else since it was looked at
        return false;
    }
    if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), old)) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Reserving the space first turns a full disk into a failure before any
    // byte changed; a file system that cannot reserve is written regardless.
    const auto size = static_cast<off_t>(content.size());
    if (size > st.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::string check;
    bool written = WriteAllAt(fd, content, 0) && ::ftruncate(fd, size) == 0 && SyncFile(fd) &&
                   ReadAll(fd, content.size(), check);
    int error = errno;
    if (written && check != content) {
        written = false;
        error = EIO;
    }
    if (!written) {
        if (!WriteAllAt(fd, old, 0) || ::ftruncate(fd, st.st_size) != 0 || !SyncFile(fd)) {
            LogNote("could not put back the old content of " + target.path +
                    " after a failed save");
        }
    }
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    errno = error;
    return written;
}

}  // namespace

std::string ReplaceFileAtomically(const std::string& path, std::string_view content,
                                  unsigned newFileMode) {
    if (path.empty()) {
        return FileErrorText("save", path, ENOENT);
    }
    Target target;
    if (!ResolveTarget(path, target)) {
        return FileErrorText("save", path, errno);
    }
    if (target.exists && !S_ISREG(target.st.st_mode)) {
        return FileErrorText("save", path, kNotRegularFile);
    }
    // A file the user may not write is not replaced behind its back either.
    if (target.exists && ::access(target.path.c_str(), W_OK) != 0) {
        return FileErrorText("save", path, errno);
    }
    RemoveStaleTemporaries(FolderOf(target.path));
    // A rename would leave the other names of a hard-linked file with the old
    // content: such a file is written in place.
    if (target.exists && target.st.st_nlink > 1) {
        if (!ReplaceInPlace(target, content)) {
            return FileErrorText("save", path, errno);
        }
        LogNote("saved " + path + " in place: the file has other names (hard links)");
        return {};
    }
    bool noRoomForTemporary = false;
    if (ReplaceByRename(target, content, static_cast<mode_t>(newFileMode), noRoomForTemporary)) {
        return {};
    }
    int error = errno;
    if (!noRoomForTemporary || !target.exists) {
        return FileErrorText("save", path, error);
    }
    if (!ReplaceInPlace(target, content)) {
        return FileErrorText("save", path, errno);
    }
    LogNote("saved " + path + " in place: its folder cannot be written");
    return {};
}

void InjectFileFaultForTesting(FileStep step, int nth, int error) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    state.counts = {};
    state.armed = true;
    state.step = step;
    state.nth = nth;
    state.error = error;
}

void ClearFileFaultsForTesting() {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    state.counts = {};
    state.armed = false;
}

int FileStepCountForTesting(FileStep step) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    return state.counts[static_cast<std::size_t>(step)];
}

void SetFileWriteChunkForTesting(std::size_t bytes) {
    FaultState& state = Faults();
    std::lock_guard lock(state.mutex);
    state.writeChunk = bytes == 0 ? kDefaultWriteChunk : bytes;
}
