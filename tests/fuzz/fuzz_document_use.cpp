// Opens arbitrary bytes as a document file, as fuzz_document_loader does, and
// goes on with each document that loads as a user would: the three exports,
// a fit of its running average and the window's drawing of it with the fit
// and its residuals. Slower per input than the loader alone, it reaches what
// a hostile file can drive beyond the loader.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HeadlessHost host;
    if (const auto doc = OpenFuzzedDocument(host, data, size)) {
        UseLoadedDocument(*doc);
    }
    return 0;
}
