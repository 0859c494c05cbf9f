#include "record/recovery_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "framework/file.h"
#include "framework/private_folder.h"

namespace {

std::string LockName(long pid) {
    return "unsaved-" + std::to_string(pid) + ".lock";
}

struct HeldLock {
    int fd = -1;
    int uses = 0;
};

// The locks this process holds, by folder.
struct HeldLocks {
    std::mutex mutex;
    std::map<std::string, HeldLock> byFolder;
};

HeldLocks& Held() {
    static HeldLocks locks;
    return locks;
}

// Whether fd is still the file that name names in folder: a checker or
// another program may have removed or renamed it between our open and our
// lock.
bool StillNamed(int fd, const PrivateFolder& folder, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(folder.Fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Locks fd without waiting, if it is still the file name names; closes it
// otherwise. The descriptor, or -1.
int LockNamed(int fd, const PrivateFolder& folder, const std::string& name) {
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, folder, name)) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

// Opens and locks the lock file name; the descriptor, or -1 with errno set.
// A checker holds a lock only for a moment, so a few tries get past it.
int LockFile(const PrivateFolder& folder, const std::string& name) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd =
            ::openat(folder.Fd(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return -1;
        }
        if (int locked = LockNamed(fd, folder, name); locked >= 0) {
            return locked;
        }
        ::usleep(1000);
    }
    errno = EWOULDBLOCK;
    return -1;
}

}  // namespace

std::string AcquireProcessLock(const PrivateFolder& folder) {
    HeldLocks& locks = Held();
    std::lock_guard guard(locks.mutex);
    HeldLock& lock = locks.byFolder[folder.Path()];
    if (lock.uses == 0) {
        const std::string name = LockName(::getpid());
        lock.fd = LockFile(folder, name);
        if (lock.fd < 0) {
            const int error = errno;
            locks.byFolder.erase(folder.Path());
            return FileErrorText("lock", folder.PathOf(name), error);
        }
    }
    ++lock.uses;
    return {};
}

void ReleaseProcessLock(const PrivateFolder& folder) {
    HeldLocks& locks = Held();
    std::lock_guard guard(locks.mutex);
    auto found = locks.byFolder.find(folder.Path());
    if (found == locks.byFolder.end() || --found->second.uses > 0) {
        return;
    }
    folder.Remove(LockName(::getpid()));
    ::close(found->second.fd);
    locks.byFolder.erase(found);
}

bool IsProcessRunning(const PrivateFolder& folder, long pid) {
    const std::string name = LockName(pid);
    int fd = ::openat(folder.Fd(), name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool running = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!running) {
        folder.Remove(name);
    }
    ::close(fd);
    return running;
}

FileLock::FileLock(const PrivateFolder& folder, const std::string& name)
    : m_fd(LockNamed(folder.OpenFile(name), folder, name)) {}

FileLock::~FileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}
