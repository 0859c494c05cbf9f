// Opens arbitrary bytes as a document file through the framework's open
// flow, then uses the loaded record the way export and drawing do.

#include <cstddef>
#include <cstdint>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/export_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessHost host;
    FuzzInputFile file(data, size);
    if (!file.IsOpen()) {
        return 0;
    }
    auto doc = OpenDocumentFile(file.Path());
    if (!doc) {
        if (host.Messages().size() != 1) {
            __builtin_trap();  // a refused file shows exactly one message
        }
        return 0;
    }
    TrapUnlessWithinArrays(*doc);
    BuildClipboardText(*doc, ",");
    return 0;
}
