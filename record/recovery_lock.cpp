/*
 * Keeps one lock file per folder for the whole process, counted by use, and tests whether another
 * process still holds its own. The held locks sit in one table behind a mutex, so several users of
 * a folder share a lock.
 */
#include "record/recovery_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "framework/file.h"
#include "framework/private_folder.h"

namespace {

std::string LockName(long pid) {
    return "unsaved-" + std::to_string(pid) + ".lock";
}

struct HeldLock {
    FileLock lock;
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

}  // namespace

std::string AcquireProcessLock(const PrivateFolder& folder) {
    HeldLocks& locks = Held();
    std::lock_guard guard(locks.mutex);
    HeldLock& lock = locks.byFolder[folder.Path()];
    if (lock.uses == 0) {
        const std::string name = LockName(::getpid());
        lock.lock = FileLock::Make(folder, name);
        if (!lock.lock.Held()) {
            // Saved at once, as the calls that follow may change errno.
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
    // A release without a matching acquire does nothing.
    if (found == locks.byFolder.end() || --found->second.uses > 0) {
        return;
    }
    folder.Remove(LockName(::getpid()));
    locks.byFolder.erase(found);
}

bool IsProcessRunning(const PrivateFolder& folder, long pid) {
    const std::string name = LockName(pid);
    int fd = ::openat(folder.Fd(), name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // A refused lock proves a living holder. A granted one proves there is none, and closing the
    // descriptor gives it up again.
    const bool running = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!running) {
        folder.Remove(name);
    }
    ::close(fd);
    return running;
}
