#pragma once
// The steps that the program's file writers share (ReplaceFileAtomically,
// PrivateFolder): writing, forcing to the disk, temporary files, renaming.
// Each step passes the test hooks of framework/file_faults.h. Failures come
// back as false with errno set.
//
// A step that names a file takes a folder's descriptor and a name in it, or
// AT_FDCWD and a path.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes all of bytes at offset, in writes of at most chunk bytes (the test
// hooks' write chunk when 0).
bool WriteAllAt(int fd, std::string_view bytes, off_t offset, std::size_t chunk = 0);
bool SyncFile(int fd);
// Sets the file's length.
bool TruncateFile(int fd, off_t length);
// Reads the first size bytes of a regular file.
bool ReadAll(int fd, std::size_t size, std::string& bytes);
// Renames from to to within folder dirFd, replacing what to names (a symbolic
// link there is replaced, not followed).
bool RenameWithin(int dirFd, const std::string& from, const std::string& to);

// A number nobody can guess, from the system's random source; false when
// there is none.
bool RandomNumber(unsigned long long& number);

// Creates a new temporary file "PREFIX.PID-N.tmp" (N random) with mode,
// never through a symbolic link and never over an existing file. prefix is
// ".NAME" or "FOLDER/.NAME" (with AT_FDCWD). The descriptor, open for
// writing, or -1; name gets what the file was created as.
int CreateTemporary(int dirFd, const std::string& prefix, mode_t mode, std::string& name);
// Whether a file can be made in folder: makes a temporary file there and
// removes it again. false with errno set when it cannot.
bool CanCreateFileIn(const std::string& folder);
// Whether name is one of these temporary files.
bool IsTemporaryName(std::string_view name);
// Removes the temporary files in folder dirFd (called folder in notes) that
// saves which never finished left behind: owned by the user, older than a
// minute. Failures are of no consequence.
void RemoveStaleTemporaries(int dirFd, const std::string& folder);

// Forces the entries of folder dirFd (called folder in notes) to the disk, so
// that a rename survives a power cut. A failure is only noted: the rename
// has happened. A file system that cannot sync a folder says EINVAL.
void SyncFolder(int dirFd, const std::string& folder);
