#pragma once
// A folder that only its user may change (the recovery folder, a series'
// output folder), opened once and then used through that opening, so that
// nothing done in it can be sent elsewhere by a symbolic link or by a folder
// put in its place.
//
// Opening refuses, as ssh does for ~/.ssh, a folder that another user owns or
// that its group or others may write: another user could plant files or
// links in it. A folder of the user's documents may be shared with its group
// (OpenOwn). The files in it are named by a name without '/'; none is
// created through a symbolic link or over an existing file, and every write
// goes to a new file that is renamed into place.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PrivateFolder {
public:
    // Creates path (and the folders above it, mode 0700) when missing and
    // opens it. Null, with the reason as a sentence in error, when it cannot
    // be made or opened, is no folder, or is refused:
    // "The folder /x is owned by another user.",
    // "The folder /x may be written by other users than its owner." or
    // "The folder /x is a symbolic link."
    static std::unique_ptr<PrivateFolder> Open(const std::string& path, std::string& error);
    // Opens path, an existing folder of the user's documents (a link at path
    // is followed: the folder it names is checked). Refused, with the cause
    // and the command that mends it, when another user owns it or when users
    // outside its group may write in it without the sticky bit, which alone
    // keeps them from replacing its files:
    // "The folder /x is owned by another user (nobody). Choose a folder of
    // your own, or make this one yours: sudo chown alice /x" or
    // "Every user may write in the folder /x (mode 0777) and so replace its
    // files. Close it to them: chmod o-w /x"
    static std::unique_ptr<PrivateFolder> OpenOwn(const std::string& path, std::string& error);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The opened folder, for the *at system calls.
    int Fd() const { return m_fd; }
    // path/name, for messages.
    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

    struct Entry {
        std::string name;
        struct stat st;  // of the entry itself: a link is not followed
    };
    // The entries other than "." and "..".
    std::vector<Entry> List() const;

    // Writes content as a new file name with mode: false (errno EEXIST) when
    // something of that name exists already.
    bool Create(const std::string& name, std::string_view content, mode_t mode) const;
    // Writes content as the file name, replacing what is there (a symbolic
    // link is replaced, never followed). A new file gets mode.
    bool Replace(const std::string& name, std::string_view content, mode_t mode) const;
    // Renames from to to, unless something of that name exists already
    // (then false with errno EEXIST).
    bool RenameNew(const std::string& from, const std::string& to) const;
    bool Remove(const std::string& name) const;
    // Opens the file name itself for reading (never through a link, never
    // waiting on a FIFO); -1 with errno on failure.
    int OpenFile(const std::string& name) const;

private:
    PrivateFolder(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    // Writes content to a new temporary file and forces it to the disk; its
    // name, or "" with errno set.
    std::string WriteTemporary(const std::string& name, std::string_view content,
                               mode_t mode) const;

    std::string m_path;
    int m_fd;
};
