#include "framework/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CFile::~CFile() {
    Close();
}

bool CFile::Fail() {
    m_nLastError = errno != 0 ? errno : EIO;
    return false;
}

bool CFile::Open(const std::string& path, UINT flags) {
    Close();
    m_path = path;
    m_nLastError = 0;
    int oflags = O_CLOEXEC | O_NOCTTY;
    if (flags & modeWrite) {
        oflags |= O_WRONLY;
        if (flags & modeCreateNew) {
            oflags |= O_CREAT | O_EXCL;
        } else if (flags & modeCreate) {
            oflags |= O_CREAT | O_TRUNC;
        }
    } else {
        oflags |= O_RDONLY;
    }
    m_fd = ::open(path.c_str(), oflags, 0666);
    if (m_fd < 0) {
        return Fail();
    }
    return true;
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = ::read(m_fd, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail();
            break;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool CFile::Write(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(m_fd, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail();
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

long long CFile::GetLength() {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Fail();
        return -1;
    }
    return static_cast<long long>(st.st_size);
}

bool CFile::Sync() {
    return ::fsync(m_fd) == 0 || Fail();
}

bool CFile::CopyPermissionsFrom(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT || Fail();
    }
    return ::fchmod(m_fd, st.st_mode & 07777) == 0 || Fail();
}

bool CFile::Close() {
    if (m_fd < 0) {
        return true;
    }
    int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 || Fail();
}

bool CFile::Rename(const std::string& from, const std::string& to, int* error) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

void CFile::Remove(const std::string& path) {
    ::unlink(path.c_str());
}

std::string CFile::FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

void CFile::SyncFolderOf(const std::string& path) {
    int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string FileErrorText(const char* action, const std::string& path, int error) {
    const char* cause = error == kNotRegularFile ? "not a regular file" : std::strerror(error);
    return std::string("Cannot ") + action + " file " + path + ": " + cause + ".";
}
