// Loads arbitrary bytes as a settings file into a new document, then uses the
// record the way export and drawing do.

#include <cstddef>
#include <cstdint>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/export_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessHost host;
    FuzzInputFile file(data, size);
    auto doc = NewDocument();
    if (!file.IsOpen() || !doc) {
        return 0;
    }
    bool loaded = doc->LoadSettingsFile(file.Path());
    if (loaded != doc->IsModified() || host.Messages().size() != (loaded ? 0u : 1u)) {
        __builtin_trap();  // taken and marked modified, or refused with one message
    }
    TrapUnlessWithinArrays(*doc);
    BuildClipboardText(*doc, ",");
    return 0;
}
