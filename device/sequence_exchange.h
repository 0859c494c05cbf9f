#pragma once
// One measurement sequence on an open link: the bridge's serial number tells
// the instrument's revision, the plan's commands go out in lock-step (every
// byte written, then the one byte that answers it read back and discarded),
// the end of the train is awaited by polling the receive queue, and the read-
// out is converted into values.
//
// The exchange checks that the instrument's answers stay in step with the
// host: before the start command nothing may wait in the receive queue, and
// after the read-out nothing may wait there nor arrive within the bridge's
// latency time (a late stray byte shifts the read-out's values as much as an
// early one). The bytes on the wire stay the same; only the queue is asked.
// The read-out's three header bytes are counted, not compared: the protocol
// leaves their values to the instrument, and a stray byte among them shows
// as one byte too many after the read-out. A byte later than the latency
// time shows only to whoever uses the link next: the next sequence's start
// check (which the caller hears of, confirmedInStep), or a watch of the queue
// (LinkQuietUntil) before the link closes.
//
// A stop requested on the port's stop token (CUsbPort::SetStopToken) ends the
// exchange at the next command; a command whose answer is still awaited is
// completed first, so that the instrument is not left in the middle of one.
// The start command is not sent once a stop was asked for; a train that runs
// is not waited for (trainEndsMs says when it will be over). A read-out that
// has begun is read to its end.

#include <cstdint>
#include <functional>
#include <string>

#include "device/sequence_protocol.h"
#include "device/usbport.h"

// Results of a sequence.
enum SequenceResult {
    kSequenceOk = 0,
    // The instrument did not report the end of the pulse train in time.
    kSequenceNotFinished = 1,
    // A byte the instrument should have sent did not arrive within the link's
    // read time-out.
    kSequenceNoAnswer = 2,
    // Bytes were waiting that no command asked for: every answer after them
    // would be shifted.
    kSequenceOutOfStep = 3,
    // A stop was requested on the link's stop token.
    kSequenceStopped = 4,
    // The bridge went away (unplugged) or failed a transfer: LastLinkFailure()
    // says which.
    kSequenceBridgeFailed = 5,
};

// What went wrong in a sequence that did not succeed, in words for the user.
std::string SequenceFailureText(int result);

struct SequenceOutcome {
    int result = kSequenceNoAnswer;
    // The bridge's serial number (empty when it could not be read) and the
    // revision it told (or the one given, when it told none).
    std::string serialNumber;
    int deviceRevision = -1;
    // The commands sent, the train's length and the time axis of the sequence.
    SequencePlan plan;
    // The converted read-out; only for kSequenceOk.
    ConvertedReadout readout;
    // Stopped while the train ran: when (AfxClock()) the instrument will be
    // done with it and take commands again; 0 otherwise.
    std::uint64_t trainEndsMs = 0;
};

// How long the link must stay quiet after a read-out before its values count
// when nothing else uses the link after it.
constexpr unsigned kReadoutQuietMs = 250;

// Runs one sequence of the settings on an open link. settings.deviceRevision
// is the revision known so far; the serial number read here may change it
// before the plan is made. confirmedInStep, when given, is called once the
// start check found nothing waiting, just before the start command goes out:
// every byte the link carried before this sequence's start was in step.
SequenceOutcome ExchangeSequence(CUsbPort& port, SequenceSettings settings,
                                 const std::function<void()>& confirmedInStep = {});

// Watches the receive queue until untilMs (AfxClock()), asking it at least
// once: false as soon as a byte waits that no command asked for. A stop
// request does not cut the watch short.
bool LinkQuietUntil(CUsbPort& port, std::uint64_t untilMs);
