// Opens arbitrary bytes as a document file through the framework's open
// flow, from memory. A refused file shows one message; a loaded record keeps
// the counts within the arrays that export, drawing and a run index by them.
// Only the opening, so that the loader is fuzzed at full speed;
// fuzz_document_use goes on with what the loaded document drives.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessHost host;
    OpenFuzzedDocument(host, data, size);
    return 0;
}
