#pragma once
// Tells the recovery files of a running program from those a program that
// ended left behind. Each process that keeps recovery files in a folder holds
// a lock on its file "unsaved-PID.lock" there; the system drops the lock when
// the process ends, however it ends (a crash, a kill), so a file whose lock
// nobody holds belongs to nobody.

#include <string>

// Takes this process's lock in folder (once per process; each call needs a
// ReleaseProcessLock). "" on success, else the message naming the cause.
std::string AcquireProcessLock(const std::string& folder);
// Gives up one use of the lock; the last removes the lock file.
void ReleaseProcessLock(const std::string& folder);

// Whether process pid holds its lock in folder. The lock file of a process
// that ended is removed on the way.
bool IsProcessRunning(const std::string& folder, long pid);
