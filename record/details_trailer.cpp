/*
 * Writes and reads the block of measurement details that follows a document's record: a magic
 * text, the JSON's length, the JSON and a checksum. EncodeDetailsTrailer builds the block,
 * TrailerSizeOf tells its size from the header alone, and DecodeDetailsTrailer checks it step by
 * step before ParseDetails sees the JSON. A failed check ends the reading through Damaged with a
 * reason, which DetailsProblemText puts into a sentence.
 */
#include "record/details_trailer.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "framework/crc32.h"
#include "framework/message_text.h"

namespace {

using Json = nlohmann::ordered_json;

void AppendU32(std::string& bytes, std::uint32_t value) {
    // Lowest byte first on whatever machine: 258 (0x102) is written 02 01 00 00. U32At reads it
    // back from the highest byte down.
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

std::uint32_t U32At(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        // The cast to unsigned char keeps a byte of 0x80 or more from being widened as a negative
        // number and spoiling the higher bits. The caller must see to it that four bytes are there
        // from offset on.
        value =
            (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Whether the JSON text nests arrays and objects deeper than the limit,
// found without parsing it (brackets inside strings do not count).
bool NestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so the quote in "a\"[" does not end
            // the string and the bracket after it is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// A key path of the details in a message: its control characters written
// out, and cut after a few words.
std::string KeyInMessage(const std::string& path) {
    constexpr std::size_t kShown = 64;
    if (path.size() <= kShown) {
        return FileNameInMessage(path);
    }
    std::size_t cut = kShown;
    // path[cut] is the first byte left out. If it continues a UTF-8 character, the cut moves back
    // to where that character starts: with a two-byte one at bytes 63 and 64, 63 bytes are kept.
    while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a character
    }
    return FileNameInMessage(path.substr(0, cut)) + "\u2026";
}

// Parses the JSON text of the details; the path of the first key that an
// object holds twice goes to duplicate ("run.outcome"), for the parser
// itself keeps one of them only.
Json ParseFindingDuplicateKeys(std::string_view text, std::string& duplicate) {
    std::vector<std::set<std::string>> keysOfObjects;  // of each object open
    std::vector<std::string> path;                     // the key taken in each
    const Json::parser_callback_t look = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                keysOfObjects.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                keysOfObjects.pop_back();
                break;
            case Json::parse_event_t::key: {
                const std::string& key = parsed.get_ref<const std::string&>();
                // Cuts off keys left from objects closed since. For
                // {"run":{"outcome":1,"outcome":2}} two objects are open at the second "outcome",
                // so the path is cut to "run" and becomes "run.outcome".
                path.resize(keysOfObjects.size() - 1);
                path.push_back(key);
                if (!keysOfObjects.back().insert(key).second && duplicate.empty()) {
                    for (const std::string& part : path) {
                        duplicate += (duplicate.empty() ? "" : ".") + part;
                    }
                }
                break;
            }
            default:
                break;
        }
        return true;
    };
    // With false the parser returns a discarded value on bad JSON instead of throwing, which the
    // caller tests.
    return Json::parse(text, look, false);
}

TrailerReading Damaged(std::string problem) {
    TrailerReading reading;
    reading.status = TrailerReading::Status::Damaged;
    reading.problem = std::move(problem);
    return reading;
}

}  // namespace

std::optional<std::string> EncodeDetailsTrailer(std::string_view head, const std::string& json,
                                                std::string& error) {
    // Tested before the cast below, so the length fits its 32 bits.
    if (json.size() > kMaxDetailsBytes) {
        error = "The measurement details are longer than 1 MiB.";
        return std::nullopt;
    }
    std::string trailer(kDetailsMagic);
    AppendU32(trailer, static_cast<std::uint32_t>(json.size()));
    trailer += json;
    // The CRC of head is the start value for that of magic, length and JSON, so the checksum ties
    // the trailer to its own record.
    AppendU32(trailer, Crc32(trailer, Crc32(head)));
    return trailer;
}

std::optional<std::size_t> TrailerSizeOf(std::string_view tail) {
    if (tail.size() < kDetailsHeaderSize || tail.substr(0, kDetailsMagic.size()) != kDetailsMagic) {
        return std::nullopt;
    }
    const std::size_t length = U32At(tail, kDetailsMagic.size());
    if (length > kMaxDetailsBytes) {
        return std::nullopt;
    }
    // The size the header promises: tail may be shorter, and the checksum is not looked at.
    return kDetailsHeaderSize + length + kDetailsCrcSize;
}

TrailerReading DecodeDetailsTrailer(std::string_view head, std::string_view tail) {
    // No bytes after the record is no damage, so the reading comes back as built by default.
    if (tail.empty()) {
        return {};
    }
    if (tail.size() < kDetailsHeaderSize) {
        return Damaged("the bytes after the record are too few for measurement details");
    }
    if (tail.substr(0, kDetailsMagic.size()) != kDetailsMagic) {
        // "WQDDETL2" and on: details that a newer program wrote.
        const std::size_t version = kDetailsMagic.size() - 1;
        // The last character of the magic tells the layouts apart: a greater one with the rest
        // equal means a newer layout, anything else foreign bytes.
        const bool newer = tail.substr(0, version) == kDetailsMagic.substr(0, version) &&
                           tail[version] > kDetailsMagic[version];
        return Damaged(newer ? "the measurement details are of a newer layout than this "
                               "program reads"
                             : "the bytes after the record are not measurement details");
    }
    const std::size_t length = U32At(tail, kDetailsMagic.size());
    if (length > kMaxDetailsBytes) {
        return Damaged("the measurement details are longer than 1 MiB (" + std::to_string(length) +
                       " bytes)");
    }
    const std::size_t size = kDetailsHeaderSize + length + kDetailsCrcSize;
    // Has to pass before the substr and U32At below, which read up to size.
    if (tail.size() < size) {
        return Damaged("the measurement details end before their length (" +
                       std::to_string(length) + " bytes) says");
    }
    const std::string_view checked = tail.substr(0, kDetailsHeaderSize + length);
    if (Crc32(checked, Crc32(head)) != U32At(tail, kDetailsHeaderSize + length)) {
        return Damaged("the checksum of the measurement details does not match");
    }
    const std::string_view text = checked.substr(kDetailsHeaderSize);
    // Tested before parsing, so that too deep a text never reaches the parser.
    if (NestsDeeperThan(text, kMaxDetailsDepth)) {
        return Damaged("the measurement details are nested deeper than " +
                       std::to_string(kMaxDetailsDepth) + " levels");
    }
    std::string duplicate;
    const Json json = ParseFindingDuplicateKeys(text, duplicate);
    if (json.is_discarded()) {
        return Damaged("the measurement details are not valid JSON");
    }
    if (!duplicate.empty()) {
        return Damaged("the measurement details hold the key " + KeyInMessage(duplicate) +
                       " twice");
    }
    std::string error;
    std::optional<ParsedDetails> parsed = ParseDetails(json, error);
    if (!parsed) {
        return Damaged("in the measurement details, " + error);
    }
    TrailerReading reading;
    reading.status = TrailerReading::Status::Read;
    reading.parsed = std::move(*parsed);
    return reading;
}

// The problem is a clause without capital or full stop, as the calls of Damaged write it, for it
// stands in the middle of this sentence.
std::string DetailsProblemText(const std::string& problem) {
    return "The measurement details could not be read: " + problem + ".";
}
