#pragma once
// Tells the recovery files of a running program from those a program that
// ended left behind, and keeps two programs from offering the same file.
//
// Each process that keeps recovery files in a folder holds a lock on its
// file "unsaved-PID.lock" there; the system drops the lock when the process
// ends, however it ends (a crash, a kill), so a file whose lock nobody holds
// belongs to nobody. A program that offers a left-over file holds a lock on
// that file meanwhile.

#include <string>

class PrivateFolder;

// Takes this process's lock in folder (once per process; each call needs a
// ReleaseProcessLock). "" on success, else the message naming the cause.
std::string AcquireProcessLock(const PrivateFolder& folder);
// Gives up one use of the lock; the last removes the lock file.
void ReleaseProcessLock(const PrivateFolder& folder);

// Whether process pid holds its lock in folder. The lock file of a process
// that ended is removed on the way.
bool IsProcessRunning(const PrivateFolder& folder, long pid);

// A lock on one file of a folder, held while the object lives.
class FileLock {
public:
    // Takes the lock on the file name of folder without waiting; Held() says
    // whether it was had (not when another process holds it, nor when the
    // name no longer names the file that was locked).
    FileLock(const PrivateFolder& folder, const std::string& name);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    // The locked file, open for reading.
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};
