#pragma once
// A lock on one file of a folder (flock), held while the object lives. The
// system drops it when the process ends, however it ends (a crash, a kill),
// so a lock file that nobody holds belongs to nobody, whatever it says.

#include <string>

class PrivateFolder;

class FileLock {
public:
    FileLock() = default;
    // Takes the lock on the file name of folder without waiting; Held() says
    // whether it was had (not when another process holds it, nor when the
    // name no longer names the file that was locked).
    FileLock(const PrivateFolder& folder, const std::string& name);
    // Takes the lock on the file name of folder without waiting, making the
    // file (mode 0600) when it is missing. What is not the user's own regular
    // file at the name (a symbolic link, a FIFO, another user's file) is
    // removed and a new file made: the lock is never taken through a link.
    // A holder that gives the file up may remove it meanwhile, and a checker
    // holds a lock for a moment: a few tries get past both. Not Held(), with
    // errno set (EWOULDBLOCK: another process holds it), when it failed.
    static FileLock Make(const PrivateFolder& folder, const std::string& name);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    // The locked file, open for reading (and writing, when it was made).
    int Fd() const { return m_fd; }

private:
    explicit FileLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

// Whether a process holds the lock on the file name of folder, looked
// at without taking it for more than a moment and without changing anything.
bool IsLockHeld(const PrivateFolder& folder, const std::string& name);
