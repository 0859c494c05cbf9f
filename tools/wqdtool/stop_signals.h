#pragma once
// SIGINT, SIGTERM, SIGHUP (the terminal went away) and SIGQUIT during a run
// stop it as the Stop command does. While an object of this class lives,
// these signals are blocked in every thread made after it and a thread of
// its own waits for them; the first one is handed to onSignal on the
// user-interface thread (posted through the host).

#include <signal.h>
#include <atomic>
#include <functional>
#include <thread>

namespace wqdtool {

class StopSignals {
public:
    explicit StopSignals(std::function<void()> onSignal);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that came, or 0.
    int Received() const { return m_received.load(); }
    // The exit status a shell reports for a command ended by signal: 130 for
    // SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT.
    static int ExitStatusOf(int signal) { return 128 + signal; }

private:
    sigset_t m_previousMask;
    std::atomic<int> m_received{0};
    std::jthread m_waiter;
};

}  // namespace wqdtool
