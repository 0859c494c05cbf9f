#pragma once
// CRC-32 as zlib, PNG and Ethernet compute it (polynomial 0xEDB88320,
// reflected, initial value and final XOR 0xFFFFFFFF): Python's
// zlib.crc32(data) gives the same number.

#include <cstdint>
#include <string_view>

// The CRC of data; pass the CRC of what came before as previous to continue
// it over several pieces (Crc32(b, Crc32(a)) == Crc32(a + b)).
std::uint32_t Crc32(std::string_view data, std::uint32_t previous = 0);
