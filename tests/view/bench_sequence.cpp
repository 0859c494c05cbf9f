// One measurement sequence of 250 pulses over a pseudo-terminal, against the
// simulated instrument running as a separate process (`wqdtool simulate`):
//   RawRoundTrip  one byte written and read back with plain write()/read()
//   Sequence      the sequence of a window's run plan, measured as the run
//                 measures it (MeasureSequence), through the tty backend
//   Ratio         both in alternating blocks on the same terminal; "ratio"
//                 is the sequence's time per exchanged byte divided by the
//                 raw round trip of one byte.
//
// A sequence with an empty serial number (revision 0) exchanges 785 bytes in
// lock step (each written byte answered by one) and then reads 1 end byte and
// 505 read-out bytes that the instrument sends at once. The sequence's time
// per exchanged byte charges all of it, the wait for the 0.75 ms train
// included, to the 785 lock-step exchanges.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "acquisition/run_acquisition.h"
#include "device/bridge_selection.h"
#include "device/usbport.h"
#include "record/wqddoc.h"
#include "tests/support/simulator_process.h"
#include "view/wqdview.h"

namespace {

constexpr int kLockStepBytes = 785;
constexpr int kRawBytes = 786;  // whole "@T" commands, so the instrument stays in step

// The simulator process, a raw descriptor on its terminal, and the run plan
// of a view with its document, with an open port for the sequence.
class Rig {
public:
    Rig() : m_simulator({}) {
        const std::string path = m_simulator.Path();
        m_raw = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        if (path.empty() || m_raw < 0 || ::tcgetattr(m_raw, &tio) != 0) {
            std::fprintf(stderr, "cannot open the simulator's terminal '%s'\n", path.c_str());
            std::exit(1);
        }
        ::cfmakeraw(&tio);
        ::tcsetattr(m_raw, TCSANOW, &tio);
        if (const std::string error = SelectBridge("tty:" + path); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        if (m_port.OpenByIndex(0, 1500000, 8) != 0) {
            std::fprintf(stderr, "cannot open the port on %s\n", path.c_str());
            std::exit(1);
        }
        m_doc.AddView(&m_view);
        m_view.m_nActinicDuration = 100;
        m_view.m_nProbeAmplitude = 100;
        m_view.m_nProbeDuration = 10;
        m_view.m_nPulses = 250;
        m_view.m_nSeparationMin = 3;  // a train of 250 × 3 µs
        m_view.m_nSeparationMax = 3;
        m_doc.m_nProbeDuration = 10;
        m_plan = m_view.PlanRun();
        m_plan.settings.actinicAmplitude = 500;
        m_reports.sequenceDone = [](const SequenceOutcome&) {};
    }
    ~Rig() {
        m_port.Close();
        ::close(m_raw);
    }

    // kRawBytes "@T" commands with their trigger byte, each byte answered.
    bool RawRoundTrips() {
        static const unsigned char kCommand[] = {'@', 'T', 0};
        for (int i = 0; i < kRawBytes; ++i) {
            const unsigned char b = kCommand[i % 3];
            unsigned char back = 0;
            if (::write(m_raw, &b, 1) != 1 || ::read(m_raw, &back, 1) != 1) {
                return false;
            }
        }
        return true;
    }

    bool Sequence() {
        return MeasureSequence(m_port, m_plan.settings, m_reports).result == kSequenceOk;
    }

private:
    SimulatorProcess m_simulator;
    int m_raw = -1;
    CUsbPort m_port;
    CWQDDoc m_doc;
    CWQDView m_view;
    RunPlan m_plan;
    RunReports m_reports;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

template <bool (Rig::*Step)()>
void Measure(benchmark::State& state, int bytes) {
    for (auto _ : state) {
        if (!(TheRig().*Step)()) {
            state.SkipWithError("exchange failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * bytes);
}

void RawRoundTrip(benchmark::State& state) {
    Measure<&Rig::RawRoundTrips>(state, kRawBytes);
}
void Sequence(benchmark::State& state) {
    Measure<&Rig::Sequence>(state, kLockStepBytes);
}
BENCHMARK(RawRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(Sequence)->Unit(benchmark::kMillisecond);

// Alternates blocks of raw exchanges and of sequences, so that both see the
// same machine while each runs in its own steady state.
void Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 10;
    Clock::duration raw{};
    Clock::duration sequence{};
    for (auto _ : state) {
        bool ok = true;
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            ok = TheRig().RawRoundTrips() && ok;
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            ok = TheRig().Sequence() && ok;
        }
        const auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("exchange failed");
            return;
        }
        raw += t1 - t0;
        sequence += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations()) * kBlock;
    const double rawPerByte =
        std::chrono::duration<double, std::micro>(raw).count() / (n * kRawBytes);
    const double sequencePerByte =
        std::chrono::duration<double, std::micro>(sequence).count() / (n * kLockStepBytes);
    state.counters["raw_us_per_byte"] = rawPerByte;
    state.counters["sequence_us_per_byte"] = sequencePerByte;
    state.counters["ratio"] = sequencePerByte / rawPerByte;
}
BENCHMARK(Ratio)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace

BENCHMARK_MAIN();
