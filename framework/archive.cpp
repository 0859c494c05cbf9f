/*
 * Moves typed values between memory and a CFile through one byte buffer. When storing, the
 * operators encode into Write, which appends until Flush hands the buffer to the file; when
 * loading, Read copies out of the buffer and FillBuffer replaces it once it is used up. Both
 * directions share m_buffer and m_status. The last bytes stored reach the file only through Flush
 * or Close, so the CFile must outlive the archive.
 */
#include "framework/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/file.h"

namespace {

constexpr std::size_t kBufferSize = 4096;

void EncodeU32(std::uint32_t value, BYTE* out) {
    for (int i = 0; i < 4; ++i) {
        // Shifting keeps the byte order independent of the host: 0x01020304 becomes 04 03 02 01.
        out[i] = static_cast<BYTE>(value >> (8 * i));
    }
}

std::uint32_t DecodeU32(const BYTE* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

}  // namespace

void EncodeDoubleLE(double value, BYTE* out) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<BYTE>(bits >> (8 * i));
    }
}

double DecodeDoubleLE(const BYTE* in) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        // The cast must come before the shift: a BYTE promotes only to int, too narrow for shifts
        // of up to 56 bits.
        bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return std::bit_cast<double>(bits);
}

CArchive::CArchive(CFile* file, Mode mode) : m_pFile(file), m_mode(mode) {
    m_buffer.reserve(kBufferSize);
}

CArchive::~CArchive() {
    Close();
}

void CArchive::ReportError(Status status) {
    if (m_status == ok) {
        m_status = status;
    }
}

CArchive& CArchive::operator<<(std::int32_t value) {
    return *this << static_cast<std::uint32_t>(value);
}

CArchive& CArchive::operator<<(std::uint32_t value) {
    BYTE bytes[4];
    EncodeU32(value, bytes);
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(double value) {
    BYTE bytes[8];
    EncodeDoubleLE(value, bytes);
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(bool value) {
    BYTE byte = value ? 1 : 0;
    Write(&byte, 1);
    return *this;
}

CArchive& CArchive::operator>>(std::int32_t& value) {
    BYTE bytes[4];
    if (ReadExactly(bytes, sizeof bytes)) {
        value = static_cast<std::int32_t>(DecodeU32(bytes));
    }
    return *this;
}

CArchive& CArchive::operator>>(std::uint32_t& value) {
    BYTE bytes[4];
    if (ReadExactly(bytes, sizeof bytes)) {
        value = DecodeU32(bytes);
    }
    return *this;
}

CArchive& CArchive::operator>>(double& value) {
    BYTE bytes[8];
    if (ReadExactly(bytes, sizeof bytes)) {
        value = DecodeDoubleLE(bytes);
    }
    return *this;
}

CArchive& CArchive::operator>>(bool& value) {
    BYTE byte = 0;
    if (ReadExactly(&byte, 1)) {
        value = byte != 0;
    }
    return *this;
}

void CArchive::Write(const void* buffer, std::size_t count) {
    if (m_status != ok || !IsStoring()) {
        return;
    }
    const auto* bytes = static_cast<const BYTE*>(buffer);
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    // The buffer may pass kBufferSize: 4000 bytes held plus 200 new ones go out as one write of
    // 4200.
    if (m_buffer.size() >= kBufferSize) {
        Flush();
    }
}

// Overwrites the whole buffer, so call it only when m_nReadPos has reached the end. Bytes that
// arrived before a file error still count as a success here.
bool CArchive::FillBuffer() {
    m_buffer.resize(kBufferSize);
    std::size_t got = m_pFile->Read(m_buffer.data(), kBufferSize);
    m_buffer.resize(got);
    m_nReadPos = 0;
    if (m_pFile->GetLastError() != 0) {
        m_nFileError = m_pFile->GetLastError();
        ReportError(fileError);
    }
    return got != 0;
}

std::size_t CArchive::Read(void* buffer, std::size_t count) {
    if (m_status != ok || !IsLoading()) {
        return 0;
    }
    auto* bytes = static_cast<BYTE*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // Checking the status again stops the loop after a refill that delivered some bytes and
        // then failed.
        if (m_nReadPos == m_buffer.size() && (m_status != ok || !FillBuffer())) {
            break;
        }
        std::size_t take = std::min(count - done, m_buffer.size() - m_nReadPos);
        std::memcpy(bytes + done, m_buffer.data() + m_nReadPos, take);
        m_nReadPos += take;
        done += take;
    }
    return done;
}

bool CArchive::ReadExactly(BYTE* bytes, std::size_t count) {
    if (Read(bytes, count) == count) {
        return true;
    }
    // After a file error this changes nothing, because the first status sticks.
    ReportError(endOfFile);
    return false;
}

void CArchive::WriteDoubles(const double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        *this << values[i];
    }
}

std::size_t CArchive::ReadDoubles(double* values, std::size_t count) {
    // In blocks rather than value by value: a document holds thousands.
    constexpr std::size_t kBlock = 256;
    BYTE bytes[kBlock * 8];
    std::size_t taken = 0;
    while (taken < count) {
        // A count of 600 is read as blocks of 256, 256 and 88.
        std::size_t wanted = std::min(kBlock, count - taken);
        // The division drops a value cut short: 20 bytes left in the file yield 2 doubles, and the
        // status stays ok.
        std::size_t got = Read(bytes, wanted * 8) / 8;
        for (std::size_t i = 0; i < got; ++i) {
            values[taken + i] = DecodeDoubleLE(bytes + 8 * i);
        }
        taken += got;
        if (got < wanted) {
            break;
        }
    }
    return taken;
}

bool CArchive::Flush() {
    if (!IsStoring()) {
        return m_status == ok;
    }
    if (m_status == ok && !m_buffer.empty() && !m_pFile->Write(m_buffer.data(), m_buffer.size())) {
        m_nFileError = m_pFile->GetLastError();
        ReportError(fileError);
    }
    // Cleared even after a failure, so the same bytes are never written twice.
    m_buffer.clear();
    return m_status == ok;
}

bool CArchive::Close() {
    if (m_bClosed) {
        return m_status == ok;
    }
    // Set before flushing, so that the destructor's Close after an explicit one only reports the
    // status.
    m_bClosed = true;
    return Flush();
}
