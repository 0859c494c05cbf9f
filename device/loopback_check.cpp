/*
 * Times a run of echoed bytes up to the first one lost, then turns the result into a stop message;
 * Percentile() summarises timings such as roundTripsUs.
 */
#include "device/loopback_check.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "device/bridge_error.h"
#include "device/usbport.h"

LoopbackResult RunLoopbackCheck(CUsbPort& port, int count) {
    using Clock = std::chrono::steady_clock;
    LoopbackResult result;
    // A negative count would become a huge size_t and make reserve() throw.
    result.roundTripsUs.reserve(static_cast<std::size_t>(std::max(count, 0)));
    port.ClearReadFailure();
    for (int i = 0; i < count; ++i) {
        // Wraps after 255: a count of 256 covers each value once, and i = 256 sends 0 again.
        const auto value = static_cast<unsigned char>(i);
        const Clock::time_point start = Clock::now();
        port.WriteByte(value, nullptr);
        const int back = port.ReadByte();
        const Clock::time_point end = Clock::now();
        // Counted before the failure test, so a lost third byte leaves sent at 3, the number
        // LoopbackStopText() names.
        ++result.sent;
        if (port.ReadFailed()) {
            result.lost = true;
            result.bridgeFailed = port.LinkFailed();
            break;
        }
        result.roundTripsUs.push_back(
            std::chrono::duration<double, std::micro>(end - start).count());
        if (back != value) {
            ++result.wrong;
        }
    }
    return result;
}

std::string LoopbackStopText(const LoopbackResult& result) {
    if (!result.lost) {
        return {};
    }
    const std::string byte = std::to_string(result.sent);
    if (result.bridgeFailed) {
        return LinkFailureText() + " The check stopped at byte " + byte + ".";
    }
    return "byte " + byte + " did not come back within the read time-out: is TX wired to RX?";
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // The nearest-rank percentile: the smallest value with at least p % at or below it.
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    // Ten values at p = 95 give rank ceil(9.5) = 10, index 9; the clamp keeps rank 0 from
    // underflowing the index.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}
