#include "framework/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "framework/file.h"
#include "framework/file_steps.h"
#include "framework/log.h"
#include "framework/message_text.h"

namespace {

constexpr int kMaxLinkHops = 40;             // as the system's own limit on a path
constexpr std::size_t kMaxBaseLength = 200;  // room for the suffix within a name's limit

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file the path names after following symbolic links, and its status
// (exists false when there is no such file yet). Errno on failure.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

bool ResolveTarget(const std::string& path, Target& target) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            target = {current, false, {}};
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = {current, true, st};
            return true;
        }
        std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length < 0) {
            return false;
        }
        std::string link(text.data(), static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : FolderOf(current) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// The target's folder, opened only to name files in it (no permission on
// the folder itself is needed for that), so that every step of a save works
// in the same folder even if its path changes meanwhile.
class Folder {
public:
    explicit Folder(const Target& target)
        : m_path(FolderOf(target.path)),
          m_fd(::open(m_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd;
};

// Gives the temporary file the owner, group and permission bits of the file
// it replaces. The owner and the group are kept where the system permits
// (the group when the user belongs to it); the bits are set after them,
// since a change of owner clears the set-id bits.
bool TakeOwnershipAndMode(int fd, const struct stat& st) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

// The normal way: a temporary file renamed over the target. Errno on failure,
// after the temporary file was removed.
bool ReplaceByRename(const Target& target, const Folder& folder, std::string_view content,
                     mode_t newFileMode, bool& noRoomForTemporary) {
    // An existing file's bits are given to the temporary file before it is
    // renamed; until then nobody else may read it. A new file gets the bits
    // asked for less the user's mask.
    const mode_t mode = target.exists ? 0600 : newFileMode;
    std::string tempName;
    int fd = CreateTemporary(folder.Fd(), "." + NameOf(target.path).substr(0, kMaxBaseLength), mode,
                             tempName);
    if (fd < 0) {
        noRoomForTemporary = errno == EACCES || errno == EPERM || errno == EROFS;
        return false;
    }
    bool written = (!target.exists || TakeOwnershipAndMode(fd, target.st)) &&
                   WriteAllAt(fd, content, 0) && SyncFile(fd);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && RenameWithin(folder.Fd(), tempName, NameOf(target.path))) {
        SyncFolder(folder.Fd(), folder.Path());
        return true;
    }
    if (written) {
        error = errno;
    }
    ::unlinkat(folder.Fd(), tempName.c_str(), 0);
    errno = error;
    return false;
}

// Puts the new content into the open file, in the order that keeps what a
// kill between two steps leaves safe to read (ReplaceFileAtomically).
bool WriteOver(int fd, std::string_view content, off_t oldLength, ContentEnd end) {
    const auto length = static_cast<off_t>(content.size());
    if (end == ContentEnd::EndOfFile) {
        return TruncateFile(fd, 0) && SyncFile(fd) && WriteAllAt(fd, content, 0, content.size()) &&
               SyncFile(fd);
    }
    // The new content, and zeros over whatever of the old file lies beyond
    // it, in one write: until the file is cut to length it reads as the new
    // content, since its reader stops where the content says it ends. A
    // document's loader reads the record's fixed length and a trailer that
    // states its own length and checksum; zeros are no trailer.
    std::string whole(content);
    whole.resize(static_cast<std::size_t>(std::max(length, oldLength)), '\0');
    return WriteAllAt(fd, whole, 0, whole.size()) && SyncFile(fd) && TruncateFile(fd, length) &&
           SyncFile(fd);
}

// Writes over the target's own bytes. The old content is kept in memory: a
// failure puts it back, so that the file ends as it began. Errno on failure.
bool ReplaceInPlace(const Target& target, std::string_view content, ContentEnd end) {
    if (FileFaultInjected(FileStep::CreateTemporary)) {
        return false;
    }
    int fd = ::open(target.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    std::string old;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == target.st.st_ino &&
                st.st_dev == target.st.st_dev;
    if (!same) {
        ::close(fd);
        errno = EAGAIN;  // replaced by something else since it was looked at
        return false;
    }
    if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), old)) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Reserving the space first turns a full disk into a failure before any
    // byte changed; a file system that cannot reserve is written regardless.
    const auto size = static_cast<off_t>(content.size());
    if (size > st.st_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::string check;
    bool written = WriteOver(fd, content, st.st_size, end) && ReadAll(fd, content.size(), check);
    int error = errno;
    if (written && check != content) {
        written = false;
        error = EIO;
    }
    if (!written) {
        if (!WriteAllAt(fd, old, 0) || !TruncateFile(fd, st.st_size) || !SyncFile(fd)) {
            LogNote("could not put back the old content of " + FileNameInMessage(target.path) +
                    " after a failed save");
        }
    }
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    errno = error;
    return written;
}

}  // namespace

std::string ReplaceFileAtomically(const std::string& path, std::string_view content, ContentEnd end,
                                  unsigned newFileMode) {
    if (path.empty()) {
        return FileErrorText("save", path, ENOENT);
    }
    Target target;
    if (!ResolveTarget(path, target)) {
        return FileErrorText("save", path, errno);
    }
    if (target.exists && !S_ISREG(target.st.st_mode)) {
        return FileErrorText("save", path, kNotRegularFile);
    }
    // A file the user may not write is not replaced behind its back either.
    if (target.exists && ::access(target.path.c_str(), W_OK) != 0) {
        return FileErrorText("save", path, errno);
    }
    Folder folder(target);
    if (!folder.IsOpen()) {
        return FileErrorText("save", path, errno);
    }
    RemoveStaleTemporaries(folder.Fd(), folder.Path());
    // A rename would leave the other names of a hard-linked file with the old
    // content: such a file is written in place.
    if (target.exists && target.st.st_nlink > 1) {
        if (!ReplaceInPlace(target, content, end)) {
            return FileErrorText("save", path, errno);
        }
        LogNote("saved " + FileNameInMessage(path) +
                " in place: the file has other names (hard links)");
        return {};
    }
    bool noRoomForTemporary = false;
    if (ReplaceByRename(target, folder, content, static_cast<mode_t>(newFileMode),
                        noRoomForTemporary)) {
        return {};
    }
    int error = errno;
    if (!noRoomForTemporary || !target.exists) {
        return FileErrorText("save", path, error);
    }
    if (!ReplaceInPlace(target, content, end)) {
        return FileErrorText("save", path, errno);
    }
    LogNote("saved " + FileNameInMessage(path) + " in place: its folder cannot be written");
    return {};
}
