#pragma once
// A binary file on disk. Every operation reports failure by its result and
// keeps the system's error code (errno) for the message that names the file.
// No text translation: the bytes read and written are the bytes on disk.

#include <cstddef>
#include <string>

#include "framework/types.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,     // with modeWrite: create the file or truncate it
        modeCreateNew = 0x2000,  // with modeWrite: create the file, fail when it exists
        typeBinary = 0x8000,     // accepted for familiarity; every file is binary
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool Open(const std::string& path, UINT flags);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }

    // Reads up to count bytes; fewer only at the end of the file or on an error
    // (then GetLastError() is not 0).
    std::size_t Read(void* buffer, std::size_t count);
    // Writes all count bytes; false on an error.
    bool Write(const void* buffer, std::size_t count);
    // The file's length in bytes, or -1 on an error.
    long long GetLength();
    // Forces the written bytes to the disk.
    bool Sync();
    // Gives the file the permission bits of the file at path (when it exists).
    bool CopyPermissionsFrom(const std::string& path);
    // Closes the file; false when the system reports a failure (a write that
    // could not complete). Closing a closed file does nothing.
    bool Close();

    // The errno of the last failed operation, 0 when none failed.
    int GetLastError() const { return m_nLastError; }

    // Replaces to by from; false with *error set on failure.
    static bool Rename(const std::string& from, const std::string& to, int* error);
    static void Remove(const std::string& path);
    // Forces the folder entry of path (a rename) to the disk; errors are ignored.
    static void SyncFolderOf(const std::string& path);
    static std::string FolderOf(const std::string& path);

private:
    bool Fail();

    int m_fd = -1;
    std::string m_path;
    int m_nLastError = 0;
};

// The error of a path that names a folder, a device, a FIFO or a socket where a
// regular file is needed (never an errno value, which are all positive).
constexpr int kNotRegularFile = -1;

// The message for a failed file operation, naming the file and the cause:
// "Cannot open file /data/a.wqd: No such file or directory.", or for
// kNotRegularFile "Cannot open file /dev/zero: not a regular file."
// action is the verb: "open", "save", "read", "write".
std::string FileErrorText(const char* action, const std::string& path, int error);
