/*
 * A string with a read position: reads advance it, writes ignore it and append.
 */
#include "framework/memfile.h"

#include <algorithm>
#include <cstring>

CMemFile::CMemFile(std::string_view bytes, const std::string& path) : m_data(bytes) {
    SetFilePath(path);
}

std::size_t CMemFile::Read(void* buffer, std::size_t count) {
    // The position never passes the end, so the subtraction cannot wrap; with 5 bytes at position
    // 3, asking for 10 gives 2.
    std::size_t take = std::min(count, m_data.size() - m_nPosition);
    std::memcpy(buffer, m_data.data() + m_nPosition, take);
    m_nPosition += take;
    return take;
}

bool CMemFile::Write(const void* buffer, std::size_t count) {
    m_data.append(static_cast<const char*>(buffer), count);
    return true;
}

bool CMemFile::Seek(long long offset) {
    m_nPosition = std::min(static_cast<std::size_t>(std::max(offset, 0LL)), m_data.size());
    return true;
}

long long CMemFile::GetLength() {
    return static_cast<long long>(m_data.size());
}
