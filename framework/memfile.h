#pragma once
// A file in memory: an archive stores into it before the whole content is
// written to disk at once (ReplaceFileAtomically), and loads from it what
// never was a file on disk (the fuzzers' inputs).

#include <string>
#include <string_view>

#include "framework/file.h"

class CMemFile : public CFile {
public:
    // An empty file to write into.
    CMemFile() = default;
    // A file holding a copy of bytes, to read from; path names it in messages.
    CMemFile(std::string_view bytes, const std::string& path);

    std::size_t Read(void* buffer, std::size_t count) override;
    bool Write(const void* buffer, std::size_t count) override;
    long long GetLength() override;
    bool Seek(long long offset) override;
    void Close() override {}

    // Everything written, or the bytes given.
    std::string_view Data() const { return m_data; }

private:
    std::string m_data;
    std::size_t m_nPosition = 0;
};
