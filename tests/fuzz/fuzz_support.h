#pragma once
// What the loader fuzzers share: the input as a file that the loaders open by
// path (an anonymous file in memory, reached through /proc/self/fd), and the
// bounds every loaded record must keep.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "record/wqddoc.h"

class FuzzInputFile {
public:
    FuzzInputFile(const std::uint8_t* data, std::size_t size)
        : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
        std::size_t done = 0;
        while (m_fd >= 0 && done < size) {
            ssize_t put = ::write(m_fd, data + done, size - done);
            if (put <= 0) {
                __builtin_trap();
            }
            done += static_cast<std::size_t>(put);
        }
    }
    ~FuzzInputFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

// Stops the run when a loaded record would make its users index past the arrays.
inline void TrapUnlessWithinArrays(const CWQDDoc& doc) {
    if (doc.m_nPoints < 0 || doc.m_nPoints > kMaxPoints || doc.m_nAverages < 0 ||
        doc.m_nAverages > kMaxCurves || doc.m_nAveragesDone < 0 ||
        doc.m_nAveragesDone > kMaxCurves) {
        __builtin_trap();
    }
}
