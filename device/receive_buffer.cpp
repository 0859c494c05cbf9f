/*
 * Hands out buffered bytes by copying from the read position and advancing it, never past the end.
 */
#include "device/receive_buffer.h"

#include <algorithm>

std::uint32_t CReceiveBuffer::Take(std::uint8_t* buffer, std::uint32_t count) {
    const std::size_t n = std::min<std::size_t>(count, Size());
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_begin), n, buffer);
    m_begin += n;
    return static_cast<std::uint32_t>(n);
}
