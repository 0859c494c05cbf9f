// wqdtool simulate: the simulated instrument as a separate process on a
// pseudo-terminal. Prints the terminal's path on one line and answers until
// SIGTERM or SIGINT; a host then reaches it with --device tty:PATH. A
// terminal carries no serial number: the host takes it from WQD_TTY_SERIAL,
// and so does the simulator unless --serial names one, so that both agree on
// the instrument revision when they run in the same environment.

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/sim/pty_server.h"
#include "tools/wqdtool/command.h"

namespace {

CSimPtyServer* g_server = nullptr;

extern "C" void StopOnSignal(int) {
    if (g_server) {
        g_server->RequestStop();
    }
}

template <typename Number>
bool ParseNumber(const std::string& text, Number min, Number& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && value >= min;
}

// Counts separated by commas ("571,1142"), each 1 or more.
bool ParseCounts(const std::string& text, std::vector<long>& counts) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        long count = 0;
        if (!ParseNumber(text.substr(start, comma - start), 1L, count)) {
            return false;
        }
        counts.push_back(count);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// Fills config from the arguments; false on anything it does not know.
bool ParseOptions(const std::vector<std::string>& args, SimConfig& config) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool hasValue = i + 1 < args.size();
        if (option == "--strict") {
            config.strict = true;
        } else if (option == "--silent") {
            config.silent = true;
        } else if (option == "--never-finish") {
            config.neverFinish = true;
        } else if (option == "--serial" && hasValue) {
            config.serialNumber = args[++i];
        } else if (option == "--seed" && hasValue) {
            if (!ParseNumber<std::uint64_t>(args[++i], 0, config.seed)) {
                return false;
            }
        } else if (option == "--drop-every" && hasValue) {
            if (!ParseNumber(args[++i], 1, config.dropEvery)) {
                return false;
            }
        } else if (option == "--vanish-after" && hasValue) {
            if (!ParseNumber(args[++i], 0L, config.vanishAfter)) {
                return false;
            }
        } else if (option == "--stray-after" && hasValue) {
            if (!ParseCounts(args[++i], config.strayAfter)) {
                return false;
            }
        } else if (option == "--stray-in-header") {
            config.strayInHeader = true;
        } else if (option == "--late-tail" && hasValue) {
            if (!ParseNumber(args[++i], 1, config.lateTailMs)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

void HandleStopSignals() {
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int RunSimulate(const wqdtool::Command& command, const std::vector<std::string>& args) {
    SimConfig config;
    const char* ttySerial = std::getenv("WQD_TTY_SERIAL");
    config.serialNumber = ttySerial ? ttySerial : "";
    config.keepWireLog = false;  // serves for as long as it runs
    if (!ParseOptions(args, config)) {
        return wqdtool::UsageError(command);
    }
    CSimPtyServer server(config);
    if (const std::string error = server.Open(); !error.empty()) {
        std::fprintf(stderr, "wqdtool simulate: %s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    server.OnProtocolError([](const std::string& error) {
        std::fprintf(stderr, "wqdtool simulate: protocol error: %s\n", error.c_str());
    });
    g_server = &server;
    HandleStopSignals();
    // A host learns the path only from this line: without it there is
    // nobody to serve (the failed output is reported on the way out).
    if (std::printf("%s\n", server.SlavePath().c_str()) < 0 || std::fflush(stdout) != 0) {
        g_server = nullptr;
        return wqdtool::kExitFailure;
    }

    const std::string error = server.Serve();
    g_server = nullptr;
    const CSimInstrument& instrument = server.Instrument();
    if (!error.empty()) {
        std::fprintf(stderr, "wqdtool simulate: %s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    if (instrument.Vanished()) {
        std::fprintf(stderr, "wqdtool simulate: the instrument vanished after %llu bytes\n",
                     static_cast<unsigned long long>(instrument.ReceivedCount()));
    }
    // A rejected byte was reported when it came; it still fails the run.
    return instrument.Failed() ? wqdtool::kExitFailure : wqdtool::kExitOk;
}

const wqdtool::Command kSimulate{
    "simulate",
    "simulate [--serial S] [--strict] [--seed N] [--silent] [--never-finish] "
    "[--drop-every N] [--vanish-after N] [--stray-after N[,N...]] [--stray-in-header] "
    "[--late-tail MS]",
    "serve the simulated instrument on a pseudo-terminal; prints its path (serial number:\n"
    "      --serial, else WQD_TTY_SERIAL as the host reads it)",
    [](const std::vector<std::string>& args) { return RunSimulate(kSimulate, args); },
    "--drop-every N loses every Nth answer byte, --vanish-after N makes the instrument go\n"
    "once it has received N bytes, --stray-after N sends one stray byte after the Nth\n"
    "answer (after each N of a list), which puts the host's answers out of step,\n"
    "--stray-in-header sends one inside each read-out's header, --late-tail MS sends the\n"
    "last byte of each read-out MS milliseconds after the rest."};

const wqdtool::CommandRegistration kRegistration{kSimulate};

}  // namespace
