#pragma once
// Millisecond clock and sleep, injectable so that tests run long waits in
// virtual time. Everything that waits or reads the time goes through
// AfxClock(); a clock may be used from several threads at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary fixed point.
    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(unsigned ms) = 0;
    // Sleeps ms unless a stop is requested on stop first, which ends the sleep
    // at once; false when the stop ended it (or came before). This one sleeps
    // in slices of SleepMs and looks at the token between them.
    virtual bool SleepUnlessStopped(unsigned ms, const std::stop_token& stop);
};

// The real clock: steady time and a real sleep.
class SystemClock : public IClock {
public:
    std::uint64_t NowMs() override;
    void SleepMs(unsigned ms) override;
    bool SleepUnlessStopped(unsigned ms, const std::stop_token& stop) override;
};

// Time that moves only when somebody sleeps or advances it, from any thread.
// Alarms let a test act at a chosen moment of virtual time: the thread whose
// sleep or advance reaches that moment runs the alarm there, then goes on.
class VirtualClock : public IClock {
public:
    std::uint64_t NowMs() override { return m_nowMs.load(); }
    void SleepMs(unsigned ms) override { Advance(ms); }
    // Sleeps up to each alarm in turn, so that an alarm that asks for a stop
    // ends the sleep at its own moment.
    bool SleepUnlessStopped(unsigned ms, const std::stop_token& stop) override;
    void Advance(std::uint64_t ms);

    // Runs action once virtual time reaches atMs.
    void At(std::uint64_t atMs, std::function<void()> action);

private:
    // The earliest alarm not after untilMs, taken from the list; empty when none.
    std::function<void()> TakeAlarmDue(std::uint64_t untilMs, std::uint64_t& atMs);
    // When the next alarm is due, or untilMs when none comes before.
    std::uint64_t NextAlarmOrUntil(std::uint64_t untilMs);

    std::atomic<std::uint64_t> m_nowMs{0};
    std::mutex m_alarmsMutex;
    std::multimap<std::uint64_t, std::function<void()>> m_alarms;
};

// The clock in force; the system clock unless a test or tool installed another.
IClock& AfxClock();

// Installs a clock for the lifetime of this object and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* m_previous;
};
