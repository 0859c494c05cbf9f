#include "framework/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "framework/private_folder.h"

namespace {

constexpr int kLockAttempts = 50;
constexpr useconds_t kLockRetryUs = 1000;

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
// otherwise. The descriptor, or -1 with errno set.
int LockNamed(int fd, const PrivateFolder& folder, const std::string& name) {
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (StillNamed(fd, folder, name)) {
            return fd;
        }
        errno = EAGAIN;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

bool IsOwnRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Opens the lock file name, making it when missing; what else stands at the
// name is removed first. The descriptor, or -1 with errno set.
int OpenOwnFile(const PrivateFolder& folder, const std::string& name) {
    constexpr int kFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder.Fd(), name.c_str(), kFlags, 0600);
    if ((fd < 0 && errno == ELOOP) || (fd >= 0 && !IsOwnRegularFile(fd))) {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!folder.Remove(name)) {
            return -1;
        }
        fd = ::openat(folder.Fd(), name.c_str(), kFlags | O_EXCL, 0600);
    }
    return fd;
}

}  // namespace

FileLock::FileLock(const PrivateFolder& folder, const std::string& name)
    : m_fd(LockNamed(folder.OpenFile(name), folder, name)) {}

FileLock FileLock::Make(const PrivateFolder& folder, const std::string& name) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = OpenOwnFile(folder, name);
        if (fd < 0 && errno != EEXIST) {
            return FileLock();
        }
        if (const int locked = LockNamed(fd, folder, name); locked >= 0) {
            return FileLock(locked);
        }
        ::usleep(kLockRetryUs);
    }
    errno = EWOULDBLOCK;
    return FileLock();
}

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

bool IsLockHeld(const PrivateFolder& folder, const std::string& name) {
    const int fd = folder.OpenFile(name);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
