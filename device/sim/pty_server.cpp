#include "device/sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "framework/clock.h"

namespace {

// Reads errno, so call it before anything else can change it.
std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Calls visit with each entry of folder until it returns true; a folder that
// cannot be read, or that goes while it is read (a process that ends), has
// no more entries. True when visit returned true.
template <typename Visit>
bool AnyEntry(const std::filesystem::path& folder, Visit&& visit) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (visit(it->path())) {
            return true;
        }
    }
    return false;
}

// Whether a process other than this one has a descriptor open on the
// terminal that fd is open on. Processes whose descriptors may not be looked
// at count as not having it.
bool OtherProcessHasOpen(int fd) {
    struct stat terminal {};
    if (::fstat(fd, &terminal) != 0) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    return AnyEntry("/proc", [&](const std::filesystem::path& process) {
        const std::string pid = process.filename();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        return AnyEntry(process / "fd", [&](const std::filesystem::path& link) {
            struct stat st {};
            return ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                   st.st_rdev == terminal.st_rdev;
        });
    });
}

}  // namespace

CSimPtyServer::CSimPtyServer(SimConfig config) : m_instrument(std::move(config)) {}

CSimPtyServer::~CSimPtyServer() {
    CloseAll();
    if (m_stop >= 0) {
        ::close(m_stop);
    }
}

void CSimPtyServer::CloseAll() {
    for (int* fd : {&m_master, &m_slave, &m_watch}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

std::string CSimPtyServer::Open() {
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stop < 0) {
        return SystemError("eventfd");
    }
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        return SystemError("posix_openpt");
    }
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        return SystemError("grantpt/unlockpt");
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        return SystemError("ptsname");
    }
    m_slavePath = name;
    // Holding the slave side keeps the terminal alive between hosts, and raw
    // mode keeps the line discipline from echoing or translating any byte.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        return SystemError(name);
    }
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0) {
        return SystemError("tcgetattr");
    }
    cfmakeraw(&t);
    if (::tcsetattr(m_slave, TCSANOW, &t) != 0) {
        return SystemError("tcsetattr");
    }
    // Watched from here on, so that the server's own open is not counted.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0) {
        return SystemError("inotify_init1");
    }
    if (::inotify_add_watch(m_watch, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        return SystemError("inotify_add_watch");
    }
    return {};
}

void CSimPtyServer::HandleHostEvents() {
    alignas(inotify_event) char buffer[4096];
    bool closed = false;
    while (::read(m_watch, buffer, sizeof buffer) > 0) {
        closed = true;  // the watch reports closes only
    }
    if (closed && m_slave >= 0 && !OtherProcessHasOpen(m_slave)) {
        ::ioctl(m_slave, TIOCNXCL);
    }
}

void CSimPtyServer::RequestStop() {
    const std::uint64_t one = 1;
    if (m_stop >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
    }
}

bool CSimPtyServer::Flush() {
    std::uint8_t buffer[1024];
    while (m_instrument.Pending() > 0) {
        const std::size_t n = m_instrument.Take(buffer, sizeof buffer);
        std::size_t done = 0;
        // write() may accept only part of the chunk, so the rest is sent before more is taken.
        while (done < n) {
            const ssize_t w = ::write(m_master, buffer + done, n - done);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    return true;
}

// Reads what the host sent and feeds it to the instrument; false once the
// instrument has vanished.
bool CSimPtyServer::HandleInput(std::uint64_t nowMs) {
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    // A failed read gives n = -1, which skips the loop and leads back to poll().
    for (ssize_t i = 0; i < n; ++i) {
        m_instrument.Receive(buffer[i], nowMs);
        if (m_instrument.Vanished()) {
            return false;
        }
    }
    return true;
}

void CSimPtyServer::ReportProtocolError() {
    if (m_instrument.Failed() && !m_reported && m_onProtocolError) {
        m_reported = true;
        m_onProtocolError(m_instrument.ProtocolError());
    }
}

int CSimPtyServer::PollTimeoutMs(std::uint64_t nowMs) const {
    const auto due = m_instrument.NextDueMs();
    if (!due) {
        return -1;
    }
    return *due > nowMs ? static_cast<int>(*due - nowMs) : 0;
}

// An empty string and nullopt differ here: the first ends Serve() without an error, the second
// keeps the loop going.
std::optional<std::string> CSimPtyServer::OnTerminalReady(short revents, std::uint64_t nowMs) {
    if (revents & POLLIN) {
        if (!HandleInput(nowMs)) {
            CloseAll();  // the host now sees a hang-up, as of an unplugged bridge
            return std::string();
        }
        ReportProtocolError();
        return std::nullopt;
    }
    if (revents & (POLLERR | POLLNVAL)) {
        return "the pseudo-terminal failed";
    }
    return std::nullopt;
}

std::string CSimPtyServer::Serve() {
    if (m_master < 0) {
        return "the pseudo-terminal is not open";
    }
    IClock& clock = AfxClock();
    for (;;) {
        const std::uint64_t now = clock.NowMs();
        m_instrument.Advance(now);
        if (!Flush()) {
            return SystemError("write");
        }
        pollfd fds[3] = {{m_master, POLLIN, 0}, {m_stop, POLLIN, 0}, {m_watch, POLLIN, 0}};
        const int ready = ::poll(fds, 3, PollTimeoutMs(now));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return SystemError("poll");
        }
        if (fds[1].revents) {
            return {};
        }
        if (fds[2].revents & POLLIN) {
            HandleHostEvents();
        }
        if (auto result = OnTerminalReady(fds[0].revents, clock.NowMs())) {
            return *result;
        }
    }
}
