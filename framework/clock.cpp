#include "framework/clock.h"

#include <chrono>
#include <thread>

namespace {
SystemClock g_systemClock;
IClock* g_clock = nullptr;
}  // namespace

std::uint64_t SystemClock::NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

IClock& AfxClock() {
    return g_clock ? *g_clock : g_systemClock;
}

void AfxSetClock(IClock* clock) {
    g_clock = clock;
}

ScopedClock::ScopedClock(IClock& clock) : m_previous(g_clock) {
    g_clock = &clock;
}

ScopedClock::~ScopedClock() {
    g_clock = m_previous;
}
