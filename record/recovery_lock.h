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

#include "framework/file_lock.h"

class PrivateFolder;

// Takes this process's lock in folder (once per process; each call needs a
// ReleaseProcessLock). "" on success, else the message naming the cause.
std::string AcquireProcessLock(const PrivateFolder& folder);
// Gives up one use of the lock; the last removes the lock file.
void ReleaseProcessLock(const PrivateFolder& folder);

// Whether process pid holds its lock in folder. The lock file of a process
// that ended is removed on the way.
bool IsProcessRunning(const PrivateFolder& folder, long pid);
