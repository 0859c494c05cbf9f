/*
 * Blocks the stop signals in the constructing thread and collects them with sigtimedwait in a
 * thread of its own, so ordinary code runs instead of a signal handler.
 */
#include "tools/wqdtool/stop_signals.h"

#include <pthread.h>
#include <time.h>

#include "framework/host.h"

namespace wqdtool {

namespace {

// How often the waiting thread looks whether it should end.
constexpr long kWaitSliceNs = 50'000'000;

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onSignal) {
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);
    m_waiter = std::jthread([this, set, onSignal = std::move(onSignal)](std::stop_token stop) {
        const timespec slice{0, kWaitSliceNs};
        while (!stop.stop_requested()) {
            const int signal = sigtimedwait(&set, nullptr, &slice);
            // A timeout returns -1 and just repeats the loop; signals after the first are
            // swallowed.
            if (signal > 0 && m_received.load() == 0) {
                m_received.store(signal);
                AfxHost().PostToUserInterface(onSignal);
            }
        }
    });
}

// Must run on the constructing thread, since the mask restored belongs to the calling thread.
StopSignals::~StopSignals() {
    m_waiter.request_stop();
    m_waiter.join();
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

}  // namespace wqdtool
