#pragma once
// A buffered archive over an open CFile, in one direction: storing writes
// little-endian primitives and raw blocks, loading reads them back. The bytes
// on disk are exactly the concatenation of what was written, on every
// platform (values are encoded byte by byte, never copied from memory).
//
// Failures do not throw: the archive keeps a status. The first failure sticks,
// and every later primitive does nothing, so a Serialize reads or writes on
// and the caller looks at GetStatus() once at the end.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/types.h"

class CFile;

// A double's 8 bytes in little-endian order, as archives and the profile keep them.
void EncodeDoubleLE(double value, BYTE* out);
double DecodeDoubleLE(const BYTE* in);

class CArchive {
public:
    enum Mode { store, load };
    enum Status {
        ok,
        generic,    // the content is not what the reader expects (wrong signature)
        endOfFile,  // a primitive read found the end of the file before its last byte
        badSchema,  // the content is of the right kind but its values cannot be used
        fileError,  // the system failed to read or write (see GetFileError())
    };

    CArchive(CFile* file, Mode mode);
    // Flushes what a storing archive still buffers (ignoring failures: call
    // Close() to see them).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    CFile* GetFile() const { return m_pFile; }
    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    CArchive& operator<<(std::int32_t value);
    CArchive& operator<<(std::uint32_t value);
    CArchive& operator<<(double value);
    // One byte, 1 for true and 0 for false.
    CArchive& operator<<(bool value);

    // A value the file does not hold in full is left unchanged, and the status
    // becomes endOfFile.
    CArchive& operator>>(std::int32_t& value);
    CArchive& operator>>(std::uint32_t& value);
    CArchive& operator>>(double& value);
    // True for any non-zero byte.
    CArchive& operator>>(bool& value);

    void Write(const void* buffer, std::size_t count);
    // Reads up to count bytes and returns how many it read; the end of the file
    // is not a failure here.
    std::size_t Read(void* buffer, std::size_t count);

    // Raw blocks of little-endian doubles.
    void WriteDoubles(const double* values, std::size_t count);
    // Reads up to count doubles; returns how many the file held in full. The
    // values after them, including one the end of the file cut short, are left
    // unchanged.
    std::size_t ReadDoubles(double* values, std::size_t count);

    // Writes out what a storing archive buffers; false when the archive failed.
    bool Flush();
    // Flushes a storing archive; the file stays open. False when the archive failed.
    bool Close();

    Status GetStatus() const { return m_status; }
    bool IsOk() const { return m_status == ok; }
    // The errno behind a fileError status.
    int GetFileError() const { return m_nFileError; }
    // Lets Serialize abandon a load or a store with a reason of its own. The
    // first failure is the one that counts.
    void ReportError(Status status);

private:
    // Reads exactly count bytes, or none of them are taken and the status
    // becomes endOfFile (or fileError).
    bool ReadExactly(BYTE* bytes, std::size_t count);
    bool FillBuffer();

    CFile* m_pFile;
    Mode m_mode;
    Status m_status = ok;
    int m_nFileError = 0;
    bool m_bClosed = false;
    std::vector<BYTE> m_buffer;
    std::size_t m_nReadPos = 0;  // loading: next unread byte in m_buffer
};
