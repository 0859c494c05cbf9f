// Opens arbitrary bytes as a document file through the framework's open
// flow, from memory. A refused file shows one message; a loaded record keeps
// the counts within the arrays that export, drawing and a run index by them,
// and is then exported, fitted and drawn as a user would.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/headless/headless_host.h"
#include "framework/memfile.h"
#include "record/document_io.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessHost host;
    CMemFile file(std::string_view(reinterpret_cast<const char*>(data), size), "input.wqd");
    auto doc = OpenDocumentFrom(file);
    if (!doc) {
        if (host.Messages().size() != 1) {
            __builtin_trap();  // a refused file shows exactly one message
        }
        return 0;
    }
    TrapUnlessWithinArrays(*doc);
    UseLoadedDocument(*doc);
    return 0;
}
