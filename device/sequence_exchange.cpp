#include "device/sequence_exchange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "device/bridge_error.h"
#include "framework/clock.h"

namespace {

// Answers that may go missing in a row while a stopped command is completed
// before the instrument counts as gone.
constexpr int kMaxMissedAnswers = 3;

// Lock-step exchange on the link. At the first byte that does not come back
// the exchange fails and sends and reads nothing more, so that a silent or
// vanished instrument costs one read time-out, not one per expected byte.
class LockStep {
public:
    explicit LockStep(CUsbPort& port) : m_port(port) { m_port.ClearReadFailure(); }

    bool Failed() const { return m_failed; }
    // A read gave up because a stop was requested, not because of the instrument.
    bool Interrupted() const { return m_interrupted; }
    // The bridge failed (unplugged, an I/O error) rather than the instrument
    // staying silent.
    bool BridgeFailed() const { return m_bridgeFailed; }

    // A byte read from the instrument; 255 once the exchange has failed.
    int Read() {
        if (m_failed) {
            return 0xFF;
        }
        const int value = m_port.ReadByte();
        if (m_port.ReadFailed()) {
            m_failed = true;
            m_interrupted = m_port.StopRequested();
            m_bridgeFailed = m_port.LinkFailed();
        }
        return value;
    }
    // Writes a byte whose answer is not read.
    void Write(int value) {
        if (!m_failed) {
            m_port.WriteByte(static_cast<unsigned char>(value & 0xFF), nullptr);
        }
    }
    // A command and its data, each byte answered. When a stop cuts a read
    // short, the rest of the command still goes out.
    void Send(const std::vector<std::uint8_t>& command) {
        for (std::size_t i = 0; i < command.size() && !m_failed; ++i) {
            Write(command[i]);
            Read();
            if (m_interrupted) {
                CompleteCommand(command, i + 1);
            }
        }
    }

private:
    // Sends the bytes of a command from index from on, so that the instrument
    // does not take the next sequence's bytes as this command's data. Each
    // answer gets one slice of the read time-out (the stop is requested);
    // several missing in a row mean the instrument is not listening.
    void CompleteCommand(const std::vector<std::uint8_t>& command, std::size_t from) {
        int missed = 0;
        for (std::size_t i = from; i < command.size() && missed < kMaxMissedAnswers; ++i) {
            m_port.WriteByte(command[i], nullptr);
            m_port.ClearReadFailure();
            m_port.ReadByte();
            missed = m_port.ReadFailed() ? missed + 1 : 0;
        }
    }

    CUsbPort& m_port;
    bool m_failed = false;
    bool m_interrupted = false;
    bool m_bridgeFailed = false;
};

enum class TrainEnd { Reported, TooLate, Stopped };

// Polls the receive queue without sleeping until the instrument reports the
// end of the train (or the query fails); TooLate when that takes longer than
// the train plus two seconds.
TrainEnd WaitForEndOfTrain(CUsbPort& port, double trainUs) {
    const std::uint64_t start = AfxClock().NowMs();
    for (;;) {
        if (port.GetQueueStatus() != 0) {
            return TrainEnd::Reported;
        }
        if (port.StopRequested()) {
            return TrainEnd::Stopped;
        }
        const double elapsedS = static_cast<double>(AfxClock().NowMs() - start) / 1000.0;
        if (elapsedS > trainUs / 1000000.0 + 2) {
            return TrainEnd::TooLate;
        }
    }
}

// True when bytes wait that no command asked for.
bool AnswersOutOfStep(CUsbPort& port) {
    return port.GetQueueStatus() > 0;
}

// The bridge passes on what it holds when its latency timer (1 ms, set at the
// open) runs out, so a byte the instrument sent after the read-out's last one
// can reach the receive queue up to one character time (6.7 us at 1.5 Mbaud)
// plus that timer later: 2 ms in the clock's whole milliseconds.
constexpr unsigned kLateByteMs = 2;

// True when a byte arrives after the read-out: the read-out held a byte that
// no command asked for, and its values are shifted.
bool LateByteArrives(CUsbPort& port) {
    port.Wait(kLateByteMs);
    return AnswersOutOfStep(port);
}

int FailureOf(const LockStep& link) {
    if (link.Interrupted()) {
        return kSequenceStopped;
    }
    return link.BridgeFailed() ? kSequenceBridgeFailed : kSequenceNoAnswer;
}

// Step 1: the programming commands and, last, the start command, which goes
// out only when every answer so far was read and nothing else waits.
int ProgramAndStart(CUsbPort& port, LockStep& link,
                    const std::vector<std::vector<std::uint8_t>>& commands,
                    const std::function<void()>& confirmedInStep) {
    for (std::size_t c = 0; c < commands.size() && !link.Failed(); ++c) {
        if (port.StopRequested()) {
            return kSequenceStopped;
        }
        if (c + 1 == commands.size()) {
            if (AnswersOutOfStep(port)) {
                return kSequenceOutOfStep;
            }
            if (confirmedInStep) {
                confirmedInStep();
            }
        }
        link.Send(commands[c]);
    }
    return link.Failed() ? FailureOf(link) : kSequenceOk;
}

// Step 2: waits for the instrument's end byte and reads it. Stopped while the
// train runs: trainEndsMs says when the instrument will be done with it.
int AwaitEndOfTrain(CUsbPort& port, LockStep& link, double trainUs, std::uint64_t& trainEndsMs) {
    const std::uint64_t trainStart = AfxClock().NowMs();
    switch (WaitForEndOfTrain(port, trainUs)) {
        case TrainEnd::TooLate:
            return kSequenceNotFinished;
        case TrainEnd::Stopped:
            trainEndsMs =
                trainStart + static_cast<std::uint64_t>(std::ceil(std::max(trainUs, 0.0) / 1000));
            return kSequenceStopped;
        case TrainEnd::Reported:
            break;
    }
    link.Read();
    if (link.Failed()) {
        return FailureOf(link);
    }
    return port.StopRequested() ? kSequenceStopped : kSequenceOk;
}

// Step 3: "@r", the key, the header and the words. Nothing may wait in the
// receive queue afterwards, nor arrive a moment later.
int ReadOut(CUsbPort& port, LockStep& link, ReadoutWords& words) {
    link.Send({kCommandPrefix, static_cast<std::uint8_t>(kCommandReadout)});
    if (link.Interrupted()) {
        // The instrument waits for the key; the read-out it answers with is
        // discarded with the link's purge after the stop.
        port.WriteByte(kReadoutKey, nullptr);
        return kSequenceStopped;
    }
    link.Write(kReadoutKey);
    for (int i = 0; i < kReadoutHeaderBytes; ++i) {
        link.Read();
    }
    for (std::uint16_t& word : words) {
        const int high = link.Read();
        word = static_cast<std::uint16_t>(high * 256 + link.Read());
    }
    if (link.Failed()) {
        return FailureOf(link);
    }
    return LateByteArrives(port) ? kSequenceOutOfStep : kSequenceOk;
}

}  // namespace

SequenceOutcome ExchangeSequence(CUsbPort& port, SequenceSettings settings,
                                 const std::function<void()>& confirmedInStep) {
    SequenceOutcome out;
    port.ReadSerialNumber(out.serialNumber);
    settings.deviceRevision = RevisionOfSerialNumber(out.serialNumber, settings.deviceRevision);
    out.deviceRevision = settings.deviceRevision;
    out.plan = PlanSequence(settings);

    LockStep link(port);
    out.result = ProgramAndStart(port, link, out.plan.commands, confirmedInStep);
    if (out.result == kSequenceOk) {
        out.result = AwaitEndOfTrain(port, link, out.plan.trainUs, out.trainEndsMs);
    }
    ReadoutWords words{};
    if (out.result == kSequenceOk) {
        out.result = ReadOut(port, link, words);
    }
    if (out.result == kSequenceOk) {
        out.readout = ConvertReadout(words, settings);
    }
    return out;
}

bool LinkQuietUntil(CUsbPort& port, std::uint64_t untilMs) {
    // The backends wait up to a USB round trip when a query finds nothing,
    // so that this loop does not spin.
    do {
        if (AnswersOutOfStep(port)) {
            return false;
        }
    } while (AfxClock().NowMs() < untilMs);
    return true;
}

std::string SequenceFailureText(int result) {
    switch (result) {
        case kSequenceNotFinished:
            return "The instrument did not finish the measurement sequence.";
        case kSequenceOutOfStep:
            return "The instrument's answers were out of step.";
        case kSequenceBridgeFailed:
            return LinkFailureText();
        default:
            return "The instrument stopped answering. Check that it is switched on and connected.";
    }
}
