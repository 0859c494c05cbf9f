#pragma once
// A binary file on disk, opened for reading. Every operation reports failure
// by its result and keeps the system's error code (errno) for the message
// that names the file. No text translation: the bytes read are the bytes on
// disk. Files are written whole through ReplaceFileAtomically
// (framework/atomic_file.h), never through a CFile, so that no save can leave
// half a file behind; an in-memory CMemFile (framework/memfile.h) collects
// what an archive stores.

#include <cstddef>
#include <string>

#include "framework/types.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        typeBinary = 0x8000,  // accepted for familiarity; every file is binary
    };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens a regular file for reading, through links. Anything else (a
    // folder, a device, a FIFO, a socket) is refused with kNotRegularFile
    // without being opened: its kind is checked first, and the file opened is
    // the one checked, whatever happens to its name meanwhile.
    bool Open(const std::string& path, UINT flags);
    const std::string& GetFilePath() const { return m_path; }

    // Reads up to count bytes; fewer only at the end of the file or on an error
    // (then GetLastError() is not 0).
    virtual std::size_t Read(void* buffer, std::size_t count);
    // Writes all count bytes; false on an error. A file on disk is opened for
    // reading only: writing to it fails with EBADF.
    virtual bool Write(const void* buffer, std::size_t count);
    // The file's length in bytes, or -1 on an error.
    virtual long long GetLength();
    // The next read starts offset bytes from the start; false on an error.
    virtual bool Seek(long long offset);
    // Closes the file. Closing a closed file does nothing.
    virtual void Close();

    // The errno of the last failed operation (or kNotRegularFile), 0 when none failed.
    int GetLastError() const { return m_nLastError; }

protected:
    void SetFilePath(const std::string& path) { m_path = path; }
    bool Fail(int error);

private:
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
