#pragma once
// The measurement details after a document's record: its first 24653 bytes
// keep their layout exactly, and the details follow them as a trailer that
// readers of the record alone ignore.
//
//   offset 24653  8 bytes  magic "WQDDETL1"
//          24661  4 bytes  N, the length of the JSON in bytes, little-endian
//          24665  N bytes  the details, a UTF-8 JSON object
//      24665 + N  4 bytes  CRC-32 (zlib's), little-endian, of bytes 0 to 76
//                          of the file (signature and settings block)
//                          followed by the magic, N and the JSON
//
// Bytes after the CRC are ignored. The CRC ties the details to the settings
// of their own record, so that details left behind by another record are
// not taken for this one's.
//
// A trailer is read as untrusted input: a JSON longer than kMaxDetailsBytes
// or nested deeper than kMaxDetailsDepth is refused before it is parsed, and
// a trailer that is cut short, of another magic, with a wrong CRC or whose
// JSON or values are not what the details allow, is reported, never taken.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "record/measurement_details.h"

inline constexpr std::string_view kDetailsMagic = "WQDDETL1";
inline constexpr std::size_t kDetailsHeaderSize = 12;  // magic and length
inline constexpr std::size_t kDetailsCrcSize = 4;
inline constexpr std::size_t kMaxDetailsBytes = 1024 * 1024;
inline constexpr int kMaxDetailsDepth = 64;
// The most bytes a trailer that can be read takes.
inline constexpr std::size_t kMaxTrailerSize =
    kDetailsHeaderSize + kMaxDetailsBytes + kDetailsCrcSize;

// The trailer for the document's details with its first 77 bytes (head);
// nothing, and error set, when the JSON is longer than kMaxDetailsBytes.
std::optional<std::string> EncodeDetailsTrailer(std::string_view head, const std::string& json,
                                                std::string& error);

struct TrailerReading {
    enum class Status { Absent, Read, Damaged };
    Status status = Status::Absent;
    ParsedDetails parsed;  // when Read
    std::string problem;   // when Damaged: what is wrong, in words for the log and the user
};

// Reads the trailer in the bytes after the record (tail; empty when there are
// none), for the record whose first 77 bytes are head. tail may stop after
// kMaxTrailerSize bytes: more are never needed.
TrailerReading DecodeDetailsTrailer(std::string_view head, std::string_view tail);

// The length of the trailer at the start of tail as its header tells (the
// bytes to read for it), or nothing when tail does not start with a header
// of a JSON within the limit. tail needs only its first kDetailsHeaderSize bytes.
std::optional<std::size_t> TrailerSizeOf(std::string_view tail);

// The message that a document's details could not be read, with why.
std::string DetailsProblemText(const std::string& problem);
