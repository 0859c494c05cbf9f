/*
 * Reads a file by checking the name's status, opening it, checking the opened descriptor with the
 * same rules and then reading to the end. Results and failures share one type: error 0 lets the
 * next step go on, so each refusal must carry a non-zero code. The bytes are handed over only once
 * the end of the file was reached, never in part.
 */
#include "framework/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/file.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

RegularFileText Refused(int error, const std::string& problem) {
    return {std::nullopt, problem, error};
}

RegularFileText SystemError(int error) {
    return Refused(error, std::strerror(error));
}

RegularFileText TooLarge(std::size_t limit) {
    return Refused(EFBIG, "it is larger than " + SizeLimitText(limit));
}

// Why st, where a regular file of at most limit bytes is needed, is not one; "" when it is.
RegularFileText Check(const struct stat& st, std::size_t limit) {
    // Can hold only when the status was taken without following links; otherwise the target's kind
    // is seen.
    if (S_ISLNK(st.st_mode)) {
        return Refused(ELOOP, "it is a symbolic link");
    }
    if (!S_ISREG(st.st_mode)) {
        return Refused(kNotRegularFile, "it is not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        return TooLarge(limit);
    }
    return {};
}

}  // namespace

std::string SizeLimitText(std::size_t bytes) {
    // 2097152 gives "2 MiB", while 1572864 is no whole number of MiB and gives "1572864 bytes".
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                             : std::to_string(bytes) + " bytes";
}

RegularFileText ReadRegularFile(int dirFd, const std::string& name, std::size_t limit,
                                LinkAtName links) {
    const bool follow = links == LinkAtName::Follow;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return SystemError(errno);
    }
    if (RegularFileText refusal = Check(st, limit); refusal.error != 0) {
        return refusal;
    }
    const int fd =
        ::openat(dirFd, name.c_str(),
                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // A link put at the name since the first check makes O_NOFOLLOW fail with ELOOP. When
        // links are followed, ELOOP means too many of them, so the system's words fit better.
        return errno == ELOOP && !follow ? Refused(ELOOP, "it is a symbolic link")
                                         : SystemError(errno);
    }
    // What was opened may have been put in place after the look above.
    RegularFileText text = ::fstat(fd, &st) == 0 ? Check(st, limit) : SystemError(errno);
    if (text.error == 0) {
        std::string bytes;
        std::size_t done = 0;
        // One byte more than the limit tells a file that grew past it.
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        for (;;) {
            // A full buffer does not show whether the file has ended. If it already holds more
            // than limit bytes the file is too large; otherwise it grows. With limit 100 and a
            // reported size of 40, the sizes are 41, 82 and 101.
            if (done == bytes.size()) {
                if (bytes.size() > limit) {
                    text = TooLarge(limit);
                    break;
                }
                bytes.resize(std::min(limit + 1, bytes.size() * 2));
            }
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            // A signal interrupted the read before it gave any bytes; nothing was lost, so it is
            // repeated.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                text = SystemError(errno);
                break;
            }
            // Zero bytes mark the end of the file. The buffer is cut to what was read, as the file
            // may have shrunk or the spare byte stayed unused.
            if (got == 0) {
                bytes.resize(done);
                text.bytes = std::move(bytes);
                text.owner = st.st_uid;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return text;
}
