#pragma once
// The clock of the program with windows. A run or an offset calibration holds
// the user-interface thread: it sleeps through the repetition period and
// polls the time while the instrument works. This clock keeps the windows
// answering the window system meanwhile (repaints of uncovered parts, the
// desktop's liveness pings) by processing events while it sleeps and, now and
// then, while it is polled, always without user input: the user's clicks and
// keys stay held, so no command can start in the middle of another.
//
// Held input is thrown away afterwards (DiscardHeldUserInput): a click made
// during a run must not act once the run is over.

#include <cstdint>

#include "framework/clock.h"

class ResponsiveClock : public IClock {
public:
    // How often polling the time processes events.
    static constexpr std::uint64_t kPollEventsEveryMs = 10;

    std::uint64_t NowMs() override;
    // Processes events (without user input) until ms have passed.
    void SleepMs(unsigned ms) override;

private:
    void ProcessEventsWithoutInput();

    std::uint64_t m_lastEventsMs = 0;
    bool m_processing = false;
};

// Whether events were processed with user input held since the last discard.
bool IsUserInputHeld();
// Delivers the held events, dropping the user's input among them.
void DiscardHeldUserInput();
