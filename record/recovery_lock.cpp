#include "record/recovery_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "framework/file.h"

namespace {

std::string LockPath(const std::string& folder, long pid) {
    return folder + "/unsaved-" + std::to_string(pid) + ".lock";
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

// Whether fd is still the file that path names: a checker may have removed
// the file between our open and our lock.
bool StillNamed(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens and locks path; the descriptor, or -1 with errno set. A checker
// holds a lock only for a moment, so a few tries get past it.
int LockFile(const std::string& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
            return fd;
        }
        ::close(fd);
        ::usleep(1000);
    }
    errno = EWOULDBLOCK;
    return -1;
}

}  // namespace

std::string AcquireProcessLock(const std::string& folder) {
    HeldLocks& locks = Held();
    std::lock_guard guard(locks.mutex);
    HeldLock& lock = locks.byFolder[folder];
    if (lock.uses == 0) {
        const std::string path = LockPath(folder, ::getpid());
        lock.fd = LockFile(path);
        if (lock.fd < 0) {
            const int error = errno;
            locks.byFolder.erase(folder);
            return FileErrorText("lock", path, error);
        }
    }
    ++lock.uses;
    return {};
}

void ReleaseProcessLock(const std::string& folder) {
    HeldLocks& locks = Held();
    std::lock_guard guard(locks.mutex);
    auto found = locks.byFolder.find(folder);
    if (found == locks.byFolder.end() || --found->second.uses > 0) {
        return;
    }
    ::unlink(LockPath(folder, ::getpid()).c_str());
    ::close(found->second.fd);
    locks.byFolder.erase(found);
}

bool IsProcessRunning(const std::string& folder, long pid) {
    const std::string path = LockPath(folder, pid);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool running = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!running) {
        ::unlink(path.c_str());
    }
    ::close(fd);
    return running;
}
