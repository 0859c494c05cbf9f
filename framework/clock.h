#pragma once
// Millisecond clock and sleep, injectable so that tests run long waits in
// virtual time. Everything that waits or reads the time goes through AfxClock().

#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary fixed point.
    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(unsigned ms) = 0;
};

// The real clock: steady time and a real sleep.
class SystemClock : public IClock {
public:
    std::uint64_t NowMs() override;
    void SleepMs(unsigned ms) override;
};

// Time that moves only when somebody sleeps or advances it.
class VirtualClock : public IClock {
public:
    std::uint64_t NowMs() override { return m_nowMs; }
    void SleepMs(unsigned ms) override { m_nowMs += ms; }
    void Advance(std::uint64_t ms) { m_nowMs += ms; }

private:
    std::uint64_t m_nowMs = 0;
};

// The clock in force; the system clock unless a test or tool installed another.
IClock& AfxClock();
// Installs a clock (not owned); nullptr returns to the system clock.
void AfxSetClock(IClock* clock);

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
