/*
 * Waits and time readings go through a replaceable clock, held in one global pointer that falls
 * back to the system clock when null. In virtual time a sleep is an advance: it moves the time
 * from alarm to alarm and runs each on the calling thread. Stoppable sleeps report whether they
 * ran to their end without a stop.
 */
#include "framework/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <utility>

namespace {

SystemClock g_systemClock;
std::atomic<IClock*> g_clock{nullptr};

// Slices of a stoppable sleep on a clock that knows no better.
constexpr unsigned kStopSliceMs = 10;

// Moves value up to at least target, never down.
void RaiseTo(std::atomic<std::uint64_t>& value, std::uint64_t target) {
    // A failed exchange reloads current, so the loop also ends when another thread has already
    // moved the value past target.
    std::uint64_t current = value.load();
    while (current < target && !value.compare_exchange_weak(current, target)) {
    }
}

}  // namespace

bool IClock::SleepUnlessStopped(unsigned ms, const std::stop_token& stop) {
    while (ms > 0 && !stop.stop_requested()) {
        // A sleep of 25 ms is cut into 10, 10 and 5.
        const unsigned slice = std::min(ms, kStopSliceMs);
        SleepMs(slice);
        ms -= slice;
    }
    return !stop.stop_requested();
}

std::uint64_t SystemClock::NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SystemClock::SleepUnlessStopped(unsigned ms, const std::stop_token& stop) {
    // The mutex guards nothing shared; the wait merely needs a lock. The predicate stays false, so
    // a spurious wake-up does not end the sleep.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Returns when the time has passed or at once when the stop is requested.
    wake.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    return !stop.stop_requested();
}

void VirtualClock::Advance(std::uint64_t ms) {
    const std::uint64_t target = NowMs() + ms;
    std::uint64_t atMs = 0;
    // With alarms at 30 and 70, Advance(100) from 0 runs them at 30 and 70 and ends at 100. The
    // list is read again each round, so an alarm added by an alarm still runs if it is due by
    // then.
    while (std::function<void()> alarm = TakeAlarmDue(target, atMs)) {
        RaiseTo(m_nowMs, atMs);
        alarm();
    }
    RaiseTo(m_nowMs, target);
}

bool VirtualClock::SleepUnlessStopped(unsigned ms, const std::stop_token& stop) {
    const std::uint64_t target = NowMs() + ms;
    for (;;) {
        if (stop.stop_requested()) {
            return false;
        }
        const std::uint64_t now = NowMs();
        if (now >= target) {
            return true;
        }
        // An alarm already overdue gives a sleep of 0, which runs it; without the max, next - now
        // would wrap around.
        const std::uint64_t next = std::max(NextAlarmOrUntil(target), now);
        SleepMs(static_cast<unsigned>(next - now));
    }
}

void VirtualClock::At(std::uint64_t atMs, std::function<void()> action) {
    std::lock_guard lock(m_alarmsMutex);
    m_alarms.emplace(atMs, std::move(action));
}

std::function<void()> VirtualClock::TakeAlarmDue(std::uint64_t untilMs, std::uint64_t& atMs) {
    std::lock_guard lock(m_alarmsMutex);
    if (m_alarms.empty() || m_alarms.begin()->first > untilMs) {
        return {};
    }
    auto first = m_alarms.begin();
    atMs = first->first;
    // Taken out under the lock but run by the caller after it is released, so an action may call
    // At itself.
    std::function<void()> alarm = std::move(first->second);
    m_alarms.erase(first);
    return alarm;
}

std::uint64_t VirtualClock::NextAlarmOrUntil(std::uint64_t untilMs) {
    std::lock_guard lock(m_alarmsMutex);
    if (m_alarms.empty()) {
        return untilMs;
    }
    return std::min(m_alarms.begin()->first, untilMs);
}

IClock& AfxClock() {
    IClock* clock = g_clock.load();
    return clock ? *clock : g_systemClock;
}

// The clock is not owned and must outlive this object. Nested scopes must end in reverse order, or
// a stale pointer is put back.
ScopedClock::ScopedClock(IClock& clock) : m_previous(g_clock.load()) {
    g_clock.store(&clock);
}

ScopedClock::~ScopedClock() {
    g_clock.store(m_previous);
}
