// Lock-step byte exchange over a pseudo-terminal with the simulated
// instrument serving the other side (in a thread of this process):
//   RawRoundTrip   one byte written and read back with plain write()/read()
//   PortLockStep   CUsbPort::WriteByte + ReadByte through the tty backend
//   Ratio          both over the same byte stream, and port / raw as "ratio"
// The byte stream is the programming part of one 250-pulse sequence.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/sim/pty_server.h"
#include "device/tty_backend.h"
#include "device/usbport.h"
#include "tests/device/sequence_bytes.h"

namespace {

// The simulator on its terminal, a raw descriptor and an open port on it.
class Rig {
public:
    Rig() {
        if (const std::string error = m_server.Open(); !error.empty()) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            std::exit(1);
        }
        m_thread = std::thread([this] { m_server.Serve(); });
        m_raw = ::open(m_server.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        m_tty = std::make_unique<CTtyBackend>(m_server.SlavePath());
        m_useTty = std::make_unique<ScopedBridgeBackend>(*m_tty);
        if (m_raw < 0 || m_port.OpenByIndex(0, 1500000, 8) != 0) {
            std::fprintf(stderr, "cannot open %s\n", m_server.SlavePath().c_str());
            std::exit(1);
        }
        TestSequence sequence;
        sequence.pulses = 250;
        sequence.separationMaxUs = 1000000;
        sequence.start = 0;
        m_stream = ProgramBytes(sequence);
    }
    ~Rig() {
        m_port.Close();
        ::close(m_raw);
        m_server.RequestStop();
        m_thread.join();
    }

    const std::vector<std::uint8_t>& Stream() const { return m_stream; }

    bool RawStream() {
        for (std::uint8_t b : m_stream) {
            std::uint8_t back = 0;
            if (::write(m_raw, &b, 1) != 1 || ::read(m_raw, &back, 1) != 1 || back != b) {
                return false;
            }
        }
        return true;
    }

    bool PortStream() {
        for (std::uint8_t b : m_stream) {
            m_port.WriteByte(b, nullptr);
            if (m_port.ReadByte() != b) {
                return false;
            }
        }
        return true;
    }

private:
    CSimPtyServer m_server;
    std::thread m_thread;
    int m_raw = -1;
    std::unique_ptr<CTtyBackend> m_tty;
    std::unique_ptr<ScopedBridgeBackend> m_useTty;
    CUsbPort m_port;
    std::vector<std::uint8_t> m_stream;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void PerByte(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(TheRig().Stream().size()));
}

// One stream per iteration, exchanged by the rig's RawStream or PortStream.
template <bool (Rig::*Exchange)()>
void LockStep(benchmark::State& state) {
    for (auto _ : state) {
        if (!(TheRig().*Exchange)()) {
            state.SkipWithError("exchange failed");
            return;
        }
    }
    PerByte(state);
}
BENCHMARK_TEMPLATE(LockStep, &Rig::RawStream)->Name("RawRoundTrip")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(LockStep, &Rig::PortStream)->Name("PortLockStep")->Unit(benchmark::kMillisecond);

// Alternates both over the same stream so that both see the same machine.
void Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration raw{};
    Clock::duration port{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool rawOk = TheRig().RawStream();
        const auto t1 = Clock::now();
        const bool portOk = TheRig().PortStream();
        const auto t2 = Clock::now();
        if (!rawOk || !portOk) {
            state.SkipWithError("exchange failed");
            return;
        }
        raw += t1 - t0;
        port += t2 - t1;
    }
    const double bytes = static_cast<double>(state.iterations()) * TheRig().Stream().size();
    state.counters["raw_us_per_byte"] =
        std::chrono::duration<double, std::micro>(raw).count() / bytes;
    state.counters["port_us_per_byte"] =
        std::chrono::duration<double, std::micro>(port).count() / bytes;
    state.counters["ratio"] =
        std::chrono::duration<double>(port).count() / std::chrono::duration<double>(raw).count();
}
BENCHMARK(Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
