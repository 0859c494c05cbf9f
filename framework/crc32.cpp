/*
 * Computes the checksum a byte at a time from a table of 256 entries built at compile time.
 */
#include "framework/crc32.h"

#include <array>

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            // For n = 128, seven shifts leave 1 and the eighth gives the polynomial itself.
            c = (c & 1u) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(std::string_view data, std::uint32_t previous) {
    // Undoes the final XOR of the previous piece, so the sum continues where it stopped; empty
    // data returns previous unchanged.
    std::uint32_t c = previous ^ 0xFFFFFFFFu;
    for (const char byte : data) {
        c = kTable[(c ^ static_cast<unsigned char>(byte)) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}
