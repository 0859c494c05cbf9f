// Reads arbitrary bytes as a kept fit, as a document's details hand it over.
// Either a kept fit comes back or the reason, never both; a kept fit can be
// drawn (evaluated over its window) and written out and read back again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/kept_fit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    std::string error;
    const std::optional<KeptFit> kept = KeptFitFromJson(json, error);
    if (kept.has_value() != error.empty()) {
        __builtin_trap();  // a fit or a reason
    }
    if (!kept) {
        return 0;
    }
    volatile double sink = 0.0;
    for (int i = 0; i <= 10; ++i) {
        sink = sink + kept->fit.Evaluate(kept->fit.fromTime +
                                         (kept->fit.toTime - kept->fit.fromTime) * i / 10);
    }
    std::string again;
    if (!KeptFitFromJson(KeptFitToJson(*kept), again)) {
        __builtin_trap();  // what was read can be written and read again
    }
    return 0;
}
