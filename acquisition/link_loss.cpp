/*
 * Decides whether a failed sequence means a lost link, picks the instrument to look for, and
 * retries opening it until it is back, a stop comes or the wait runs out. The caller supplies the
 * loss times, on the same clock as read here.
 */
#include "acquisition/link_loss.h"

#include <algorithm>

#include "acquisition/instrument_link.h"
#include "device/sequence_exchange.h"
#include "framework/clock.h"

namespace {
constexpr std::uint64_t kLookEveryMs = 1000;
}  // namespace

bool IsLinkLoss(int result) {
    return result == kSequenceNoAnswer || result == kSequenceBridgeFailed;
}

DeviceChoice InstrumentToReopen(const DeviceChoice& chosen, const std::string& serialNumber) {
    if (chosen.kind == DeviceChoice::Kind::Ftdi && chosen.argument.empty() &&
        !serialNumber.empty()) {
        return {DeviceChoice::Kind::Ftdi, serialNumber};
    }
    return chosen;
}

int ReopenWhenBack(CUsbPort& port, const DeviceChoice& instrument, const LinkLoss& loss,
                   int failure, const std::stop_token& stop,
                   const std::function<void(unsigned secondsLost)>& stillLost) {
    IClock& clock = AfxClock();
    for (;;) {
        const std::uint64_t now = clock.NowMs();
        // Held at 0 because the unsigned difference would wrap. With a loss at 10000, the end at
        // 12500 and now 11300, lostFor is 1300 and the next looks fall at 12000 and 12500.
        const std::uint64_t lostFor = now > loss.lostMs ? now - loss.lostMs : 0;
        if (stillLost) {
            stillLost(static_cast<unsigned>(lostFor / kLookEveryMs));
        }
        if (now >= loss.giveUpMs) {
            return failure;
        }
        // The looks fall on whole seconds since the loss; the last at the end
        // of the wait.
        const std::uint64_t look =
            std::min(loss.lostMs + (lostFor / kLookEveryMs + 1) * kLookEveryMs, loss.giveUpMs);
        if (!clock.SleepUnlessStopped(static_cast<unsigned>(look - now), stop)) {
            return kSequenceStopped;
        }
        if (OpenInstrumentLink(port, instrument)) {
            return kSequenceOk;
        }
        // Without this test, a stop during the last look would come back as failure, since the
        // deadline is checked before the next sleep.
        if (stop.stop_requested()) {
            return kSequenceStopped;
        }
    }
}
