#pragma once
// Whether a program opened a file it should only have looked at (a device, a
// FIFO): the kernel's inotify tells each open of the file watched, even one
// closed at once. And a pseudo-terminal that nobody has opened, to be such a
// file.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace testsupport {

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd < 0 || ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN) < 0) {
            throw std::system_error(errno, std::generic_category(), "inotify " + path);
        }
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether the file was opened since the watch began.
    bool Opened() {
        alignas(inotify_event) char events[4096];
        while (::read(m_fd, events, sizeof events) > 0) {
            m_bOpened = true;  // the watch reports opens only
        }
        return m_bOpened;
    }

private:
    int m_fd;
    bool m_bOpened = false;
};

// The slave side of a new pseudo-terminal, which only its path names.
class SpareTerminal {
public:
    SpareTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        const char* name = m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
                               ? nullptr
                               : ::ptsname(m_master);
        if (!name) {
            throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
        }
        m_path = name;
    }
    ~SpareTerminal() { ::close(m_master); }
    SpareTerminal(const SpareTerminal&) = delete;
    SpareTerminal& operator=(const SpareTerminal&) = delete;

    const std::string& Path() const { return m_path; }

private:
    int m_master;
    std::string m_path;
};

}  // namespace testsupport
