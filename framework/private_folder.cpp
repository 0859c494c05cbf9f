/*
 * Works on the files of one folder through a descriptor held open for the object's lifetime, so
 * that later calls reach the folder that was checked even if its path is renamed. Open and OpenOwn
 * check owner and mode before they hand out an object, and report failures as text; the file
 * operations report theirs through errno. New content goes into a temporary file first and gets
 * its final name only once it is written and synced.
 */
#include "framework/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/file_faults.h"
#include "framework/file_steps.h"
#include "framework/message_text.h"
#include "framework/state_folder.h"

namespace {

std::string OpenErrorText(const std::string& path, int error) {
    return "Cannot open folder " + FileNameInMessage(path) + ": " + std::strerror(error) + ".";
}

// Why folder st may not hold private files, or "".
std::string Refusal(const std::string& path, const struct stat& st) {
    if (st.st_uid != ::geteuid()) {
        return "The folder " + FileNameInMessage(path) + " is owned by another user.";
    }
    // Either write bit is enough: mode 0755 passes, 0775 is refused.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "The folder " + FileNameInMessage(path) +
               " may be written by other users than its owner.";
    }
    return {};
}

// The name of user uid, or its number.
std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // A user without an entry, or one whose entry does not fit the buffer, is shown by number. The
    // name found points into the local buffer, so it has to be copied into the result before
    // returning.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return found->pw_name;
    }
    return "uid " + std::to_string(uid);
}

// path as a shell takes it as one word, and a command as no option.
std::string ShellWord(std::string path) {
    // A leading dash would be read as an option: "-x" becomes "./-x".
    if (path.starts_with('-')) {
        path = "./" + path;
    }
    const bool plain = !path.empty() && path.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyz"
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_./-+,:@%") == std::string::npos;
    if (plain) {
        return path;
    }
    std::string word = "'";
    for (char c : path) {
        // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
        // opens them again: it's becomes 'it'\''s'. An empty path ends up as ''.
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

// Why the folder of the user's documents st may not hold them, with the
// command that mends it, or "".
std::string OwnRefusal(const std::string& path, const struct stat& st) {
    const std::string folder = FileNameInMessage(path);
    const std::string word = FileNameInMessage(ShellWord(path));
    if (st.st_uid != ::geteuid()) {
        return "The folder " + folder + " is owned by another user (" + UserName(st.st_uid) +
               "). Choose a folder of your own, or make this one yours: " +
               (::geteuid() == 0 ? "" : "sudo ") + "chown " + UserName(::geteuid()) + " " + word;
    }
    // Milder than Refusal: group write is accepted, and so is a folder with the sticky bit, where
    // other users cannot rename or delete files they do not own. Mode 1777 passes, 0777 does not.
    if ((st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "Every user may write in the folder " + folder + " (mode " + mode +
               ") and so replace its files. Close it to them: chmod o-w " + word;
    }
    return {};
}

// Removes a temporary file after a failed step, keeping the step's errno.
void DiscardTemporary(int dirFd, const std::string& name) {
    // unlinkat may overwrite errno, and callers report the step that failed first.
    const int error = errno;
    ::unlinkat(dirFd, name.c_str(), 0);
    errno = error;
}

// Keeps every operation inside the folder: "..", "a/b" or an absolute path would lead the *at
// calls elsewhere.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::unique_ptr<PrivateFolder> PrivateFolder::Open(const std::string& path, std::string& error) {
    error = CreatePrivateFolder(path);
    if (!error.empty()) {
        return nullptr;
    }
    // O_NOFOLLOW refuses a link as the last part of the path. The checks below use fstat on this
    // descriptor, so they judge the very folder that is kept open.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        // Saved because lstat may change errno before the message is built.
        const int openError = errno;
        error = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                    ? "The folder " + FileNameInMessage(path) + " is a symbolic link."
                    : OpenErrorText(path, openError);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = OpenErrorText(path, errno);
    } else {
        error = Refusal(path, st);
    }
    if (!error.empty()) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PrivateFolder>(new PrivateFolder(path, fd));
}

// Unlike Open, this neither creates the folder nor rejects a symbolic link to it; owner and mode
// are those of the folder the link leads to.
std::unique_ptr<PrivateFolder> PrivateFolder::OpenOwn(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = OpenErrorText(path, errno);
        return nullptr;
    }
    struct stat st {};
    error = ::fstat(fd, &st) != 0 ? OpenErrorText(path, errno) : OwnRefusal(path, st);
    if (!error.empty()) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PrivateFolder>(new PrivateFolder(path, fd));
}

PrivateFolder::~PrivateFolder() {
    ::close(m_fd);
}

std::vector<PrivateFolder::Entry> PrivateFolder::List() const {
    std::vector<Entry> entries;
    // A fresh descriptor gives each listing its own read position and leaves m_fd open, since
    // closedir closes the one given to fdopendir. If fdopendir fails, the descriptor still belongs
    // to this function.
    int listed = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        // Links are described themselves, not their targets. An entry that vanishes before its
        // fstatat is left out.
        if (IsPlainName(name) && ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entries.push_back({name, st});
        }
    }
    ::closedir(dir);
    return entries;
}

// Returns the temporary's name, which the caller must rename or discard, or an empty string with
// errno set.
std::string PrivateFolder::WriteTemporary(const std::string& name, std::string_view content,
                                          mode_t mode) const {
    if (!IsPlainName(name)) {
        errno = EINVAL;
        return {};
    }
    RemoveStaleTemporaries(m_fd, m_path);
    std::string tempName;
    int fd = CreateTemporary(m_fd, "." + name, mode, tempName);
    if (fd < 0) {
        return {};
    }
    bool written = WriteAllAt(fd, content, 0) && SyncFile(fd);
    // Taken before close can change it; a failure of close counts only when writing and syncing
    // succeeded, so the first error is the one reported.
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        // Restored first, because DiscardTemporary preserves whatever errno holds on entry.
        errno = error;
        DiscardTemporary(m_fd, tempName);
        return {};
    }
    return tempName;
}

// Fails when the name is already taken and leaves the existing file alone, where Replace puts the
// new content in its place.
bool PrivateFolder::Create(const std::string& name, std::string_view content, mode_t mode) const {
    const std::string tempName = WriteTemporary(name, content, mode);
    if (tempName.empty()) {
        return false;
    }
    if (!RenameNew(tempName, name)) {
        DiscardTemporary(m_fd, tempName);
        return false;
    }
    return true;
}

bool PrivateFolder::Replace(const std::string& name, std::string_view content, mode_t mode) const {
    const std::string tempName = WriteTemporary(name, content, mode);
    if (tempName.empty()) {
        return false;
    }
    if (!RenameWithin(m_fd, tempName, name)) {
        DiscardTemporary(m_fd, tempName);
        return false;
    }
    // The rename has already taken effect, so the outcome of this sync does not change the result.
    SyncFolder(m_fd, m_path);
    return true;
}

// Links the new name before removing the old one, so the content is never without a name; an
// existing target makes linkat fail with EEXIST.
bool PrivateFolder::RenameNew(const std::string& from, const std::string& to) const {
    if (!IsPlainName(from) || !IsPlainName(to)) {
        errno = EINVAL;
        return false;
    }
    // linkat never replaces nor follows what the new name holds.
    if (FileFaultInjected(FileStep::Rename) ||
        ::linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) != 0 ||
        ::unlinkat(m_fd, from.c_str(), 0) != 0) {
        return false;
    }
    SyncFolder(m_fd, m_path);
    return true;
}

bool PrivateFolder::Remove(const std::string& name) const {
    if (!IsPlainName(name)) {
        errno = EINVAL;
        return false;
    }
    // Without AT_REMOVEDIR this does not remove folders, and a symbolic link is removed itself,
    // not its target.
    return ::unlinkat(m_fd, name.c_str(), 0) == 0;
}

int PrivateFolder::OpenFile(const std::string& name) const {
    if (!IsPlainName(name)) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; a symbolic link
    // makes it fail. The caller must close the descriptor.
    return ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
