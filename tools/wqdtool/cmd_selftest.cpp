// wqdtool selftest --loopback: a bench check of the bridge with its TX wired
// to its RX. A few thousand bytes go out in lock-step, as the protocol sends
// them; it reports how many came back changed or not at all, and the round
// trip of one byte (median and 99th percentile).

#include <charconv>
#include <cstdio>

#include "acquisition/instrument_link.h"
#include "device/bridge_selection.h"
#include "device/loopback_check.h"
#include "device/usbport.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/device_option.h"

namespace {

// Checks a bridge whose TX is wired to its RX and prints the bytes changed or lost and the round
// trip times. Run takes out the device option, lets ParseOptions read the rest, opens the port,
// runs the check and reports. The exit status is kExitOk just when no byte came back changed and
// none was lost.
constexpr int kDefaultBytes = 4096;

int Run(const std::vector<std::string>& args);

const wqdtool::Command kSelftest{
    "selftest", "selftest [--device ftdi[:SERIAL]|tty:PATH] --loopback [--bytes N]",
    "with TX wired to RX on the bridge, send N bytes (default 4096) in lock-step and report\n"
    "      the bytes changed or lost and the round trip per byte (median, p99)",
    Run};
const wqdtool::CommandRegistration registration(kSelftest);

// bytes must hold the default on entry, as it is written to just when --bytes is given. Without
// --loopback the result is false and the command ends in a usage error.
bool ParseOptions(const std::vector<std::string>& args, int& bytes) {
    bool loopback = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--loopback") {
            loopback = true;
        } else if (args[i] == "--bytes" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            const char* end = text.data() + text.size();
            // The whole text must be a number of at least 1: "4k" stops before the k, "0" fails
            // the range test, and a number too large for int sets error.
            const auto [ptr, error] = std::from_chars(text.data(), end, bytes);
            if (error != std::errc() || ptr != end || bytes < 1) {
                return false;
            }
        } else {
            return false;
        }
    }
    return loopback;
}

int Run(const std::vector<std::string>& arguments) {
    // The device option has to be taken out of this copy first, because ParseOptions refuses any
    // word it does not know.
    std::vector<std::string> args = arguments;
    if (const std::string error = wqdtool::TakeDeviceOption(args); !error.empty()) {
        std::fprintf(stderr, "wqdtool selftest: %s\n", error.c_str());
        return wqdtool::kExitUsage;
    }
    int bytes = kDefaultBytes;
    if (!ParseOptions(args, bytes)) {
        return wqdtool::UsageError(kSelftest);
    }
    CUsbPort port;
    if (!OpenInstrumentLink(port, SelectedDevice())) {
        std::fprintf(stderr, "%s\n", CantConnectText().c_str());
        return wqdtool::kExitFailure;
    }
    const LoopbackResult result = RunLoopbackCheck(port, bytes);
    port.Close();

    // lost is a flag and not a count, so the report shows 0 or 1.
    const int lost = result.lost ? 1 : 0;
    std::printf("loopback through the %s: %d bytes sent, %d changed, %d lost\n",
                DescribeDeviceChoice(SelectedDevice()).c_str(), result.sent, result.wrong, lost);
    // Round trips are held in microseconds, so 1500 prints as 1.500 ms.
    std::printf("round trip per byte: median %.3f ms, p99 %.3f ms\n",
                Percentile(result.roundTripsUs, 50) / 1000.0,
                Percentile(result.roundTripsUs, 99) / 1000.0);
    if (const std::string stopped = LoopbackStopText(result); !stopped.empty()) {
        std::fprintf(stderr, "%s\n", stopped.c_str());
    }
    return result.wrong == 0 && !result.lost ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

}  // namespace
