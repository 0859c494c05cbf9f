// Feeds arbitrary bytes to the simulated instrument, strict and lenient, as a
// host on the pseudo-terminal could; the first byte picks the mode and the
// misbehaviours. It must never crash, and a read-out is always 505 bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/sim/sim_instrument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    SimConfig config;
    config.strict = data[0] & 1;
    config.serialNumber = data[0] & 2 ? kRevision1SerialNumber : "";
    config.dropEvery = data[0] & 4 ? 3 : 0;
    config.neverFinish = data[0] & 8;
    CSimInstrument sim(config);
    std::uint64_t now = 0;
    std::uint8_t out[600];
    for (std::size_t i = 1; i < size; ++i) {
        const int readouts = sim.ReadoutCount();
        sim.Receive(data[i], now);
        // A read-out answers with 3 + 502 bytes, and the end byte may come too.
        const std::size_t answered = sim.Pending();
        if (sim.ReadoutCount() > readouts && !config.dropEvery && answered != 505 &&
            answered != 506) {
            std::abort();
        }
        now += data[i] & 7;
        sim.Advance(now);
        while (sim.Pending() > 0) {
            sim.Take(out, sizeof out);
        }
    }
    return 0;
}
