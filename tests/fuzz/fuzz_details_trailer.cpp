// Reads arbitrary bytes as the measurement details after a document's
// record. The first byte chooses whether the CRC is set right before the
// rest is read, so that the JSON and the checks of its values are reached
// as well as the framing. Every reading ends in one of its outcomes, a
// damaged one with its reason; details that were read are written again and
// read back the same.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/crc32.h"
#include "record/details_trailer.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"

namespace {

// The details as a document holds them, with the record fields they carry.
nlohmann::ordered_json AsHeld(const ParsedDetails& parsed) {
    CWQDDoc doc;
    if (parsed.record) {
        ApplyRecordFields(*parsed.record, doc);
    }
    return DetailsJson(parsed.details, doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The head of a document of default settings: the signature, then zeros.
    static const std::string head = SettingsBlock().DocumentHead();
    std::string tail(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::optional<std::size_t> trailerSize = TrailerSizeOf(tail);
    if ((data[0] & 1) != 0 && trailerSize && *trailerSize <= tail.size()) {
        const std::size_t crcAt = *trailerSize - kDetailsCrcSize;
        const std::uint32_t crc = Crc32(std::string_view(tail).substr(0, crcAt), Crc32(head));
        for (std::size_t i = 0; i < kDetailsCrcSize; ++i) {
            tail[crcAt + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        }
    }
    const TrailerReading reading = DecodeDetailsTrailer(head, tail);
    if (reading.status == TrailerReading::Status::Damaged && reading.problem.empty()) {
        __builtin_trap();  // a damaged trailer always says why
    }
    if (reading.status != TrailerReading::Status::Read) {
        return 0;
    }
    const nlohmann::ordered_json held = AsHeld(reading.parsed);
    std::string error;
    const std::optional<std::string> written = EncodeDetailsTrailer(
        head, held.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), error);
    if (!written) {
        return 0;  // grown past the limit by being written out in full
    }
    const TrailerReading again = DecodeDetailsTrailer(head, *written);
    if (again.status != TrailerReading::Status::Read || AsHeld(again.parsed) != held) {
        __builtin_trap();  // what was read is written and read back the same
    }
    return 0;
}
