#include "framework/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "framework/message_text.h"

CFile::~CFile() {
    CFile::Close();
}

bool CFile::Fail(int error) {
    // A stored 0 would read as success, so it becomes EIO.
    m_nLastError = error != 0 ? error : EIO;
    return false;
}

bool CFile::Open(const std::string& path, UINT) {
    Close();
    m_path = path;
    m_nLastError = 0;
    // The file is looked at before it is opened: a descriptor of O_PATH names
    // it, through any links, without opening it, so that a device (a tty, a
    // tape) is never asked to open and a FIFO never waited on.
    const int located = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (located < 0) {
        return Fail(errno);
    }
    struct stat st {};
    int error = ::fstat(located, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
    if (error == 0) {
        // Then that very file is opened, through its descriptor, so that a
        // name changed meanwhile changes nothing.
        const std::string self = "/proc/self/fd/" + std::to_string(located);
        m_fd = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        error = m_fd < 0 ? errno : 0;
    }
    ::close(located);
    return error == 0 || Fail(error);
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // A read may return less than asked: if 60 of 100 bytes arrive, the next pass asks for 40
        // at offset 60.
        ssize_t got = ::read(m_fd, bytes + done, count - done);
        if (got < 0) {
            // A signal arrived before any byte was read, so the same read is repeated.
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool CFile::Write(const void*, std::size_t) {
    return Fail(EBADF);
}

long long CFile::GetLength() {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Fail(errno);
        return -1;
    }
    return static_cast<long long>(st.st_size);
}

bool CFile::Seek(long long offset) {
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return Fail(errno);
    }
    return true;
}

void CFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::string FileErrorText(const char* action, const std::string& path, int error) {
    const char* cause = error == kNotRegularFile ? "not a regular file" : std::strerror(error);
    return std::string("Cannot ") + action + " file " + FileNameInMessage(path) + ": " + cause +
           ".";
}
