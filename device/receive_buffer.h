#pragma once
// Bytes that came from the bridge in one transfer and wait to be handed out,
// so that a read-out arriving in one piece costs one system call or USB
// transfer rather than one per byte. The libftdi and tty backends keep one
// each.

#include <cstddef>
#include <cstdint>
#include <vector>

class CReceiveBuffer {
public:
    explicit CReceiveBuffer(std::size_t capacity) : m_bytes(capacity) {}

    std::size_t Size() const { return m_end - m_begin; }
    bool Empty() const { return m_begin == m_end; }
    void Clear() { m_begin = m_end = 0; }

    // Hands out up to count bytes, oldest first; how many it gave.
    std::uint32_t Take(std::uint8_t* buffer, std::uint32_t count);

    // Refills the empty buffer: read(data, capacity) stores bytes at data and
    // returns how many, or a negative or zero result that leaves the buffer
    // empty. Returns what read returned.
    template <typename Read>
    long Refill(Read&& read) {
        Clear();
        const long n = read(m_bytes.data(), m_bytes.size());
        if (n > 0) {
            m_end = static_cast<std::size_t>(n);
        }
        return n;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
