// Loads arbitrary bytes as a settings file into a new document, from memory.
// The settings are taken (and the document marked modified) or refused with
// one message; the record keeps the counts within the arrays that export,
// drawing and a run index by them, and is then exported, fitted and drawn.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/headless/headless_host.h"
#include "framework/memfile.h"
#include "record/document_io.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessHost host;
    CMemFile file(std::string_view(reinterpret_cast<const char*>(data), size), "input.wqs");
    auto doc = NewDocument();
    if (!doc) {
        return 0;
    }
    bool loaded = doc->LoadSettingsFrom(file);
    if (loaded != doc->IsModified() || host.Messages().size() != (loaded ? 0u : 1u)) {
        __builtin_trap();  // taken and marked modified, or refused with one message
    }
    TrapUnlessWithinArrays(*doc);
    UseLoadedDocument(*doc);
    return 0;
}
