#pragma once
// Losing the instrument in the middle of a run, and waiting for it to come
// back. A link is lost when a sequence gets no answer or the bridge fails
// (unplugged, an I/O error), or when a look at the receive queue fails while
// the run waits. A run or a series that reconnects then closes the link,
// looks for the same instrument every second (the bridge with the same
// serial number, the same tty path, the simulated one) and reopens the link
// to it once it is there, with its settle time.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "device/bridge_selection.h"

class CUsbPort;

// The longest wait for an instrument a run or a plan may ask for (a week).
inline constexpr double kMaxReconnectS = 7 * 24 * 3600.0;

// How a run takes losing its instrument.
struct LinkReconnect {
    DeviceChoice device;  // the instrument as chosen
    double waitS = 0.0;   // how long it is waited for; 0: the loss ends the run
};

// A loss of the link in the middle of a run.
struct LinkLoss {
    // The average (from 0) that the loss interrupted, or that comes next when
    // the run was waiting; measured once the instrument is back.
    int average = 0;
    // The failure's message: "The bridge A800c6Jg was unplugged."
    std::string reason;
    // When it was lost, when the wait for it ends, and when it was back (0
    // while it is not), on AfxClock().
    std::uint64_t lostMs = 0;
    std::uint64_t giveUpMs = 0;
    std::uint64_t backMs = 0;
};

// What the worker reports of a loss, on its own thread; each optional.
struct LossReports {
    // Once, when the link was lost and closed.
    std::function<void(const LinkLoss&)> lost;
    // While it is not back, with the whole seconds since it was lost; about
    // once a second (less often while a try to measure again awaits an answer).
    std::function<void(const LinkLoss&, unsigned secondsLost)> stillLost;
    // Once it is back (loss.backMs set): the link reopened, and, after a
    // sequence that failed, the instrument answered the programming of the
    // average measured again.
    std::function<void(const LinkLoss&)> back;
};

// Whether a sequence's result means the link was lost: no answer, or the
// bridge failed.
bool IsLinkLoss(int result);

// The instrument to look for: the chosen one, but for "the first FTDI bridge"
// the bridge with the serial number the run's sequences read from it (when
// they read one), so that another bridge is not taken for it.
DeviceChoice InstrumentToReopen(const DeviceChoice& chosen, const std::string& serialNumber);

// Looks for the instrument every second from loss.lostMs on and reopens
// port to it (OpenInstrumentLink) once it is there; stillLost meanwhile.
// kSequenceOk once the link is open, kSequenceStopped on a stop, or failure
// when loss.giveUpMs passed first.
int ReopenWhenBack(CUsbPort& port, const DeviceChoice& instrument, const LinkLoss& loss,
                   int failure, const std::stop_token& stop,
                   const std::function<void(unsigned secondsLost)>& stillLost);
