#include "device/sequence_exchange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

    // A byte read from the instrument; 255 once the exchange has failed.
    int Read() {
        if (m_failed) {
            return 0xFF;
        }
        const int value = m_port.ReadByte();
        if (m_port.ReadFailed()) {
            m_failed = true;
            m_interrupted = m_port.StopRequested();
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

int FailureOf(const LockStep& link) {
    return link.Interrupted() ? kSequenceStopped : kSequenceNoAnswer;
}

}  // namespace

SequenceOutcome ExchangeSequence(CUsbPort& port, SequenceSettings settings) {
    SequenceOutcome out;
    port.ReadSerialNumber(out.serialNumber);
    settings.deviceRevision = RevisionOfSerialNumber(out.serialNumber, settings.deviceRevision);
    out.deviceRevision = settings.deviceRevision;
    out.plan = PlanSequence(settings);

    LockStep link(port);
    const auto& commands = out.plan.commands;
    for (std::size_t c = 0; c < commands.size() && !link.Failed(); ++c) {
        if (port.StopRequested()) {
            out.result = kSequenceStopped;
            return out;
        }
        // The last command starts the train: only when every answer so far
        // was read and nothing else waits.
        if (c + 1 == commands.size() && AnswersOutOfStep(port)) {
            out.result = kSequenceOutOfStep;
            return out;
        }
        link.Send(commands[c]);
    }
    if (link.Failed()) {
        out.result = FailureOf(link);
        return out;
    }

    const std::uint64_t trainStart = AfxClock().NowMs();
    switch (WaitForEndOfTrain(port, out.plan.trainUs)) {
        case TrainEnd::TooLate:
            out.result = kSequenceNotFinished;
            return out;
        case TrainEnd::Stopped:
            out.trainEndsMs = trainStart + static_cast<std::uint64_t>(
                                               std::ceil(std::max(out.plan.trainUs, 0.0) / 1000));
            out.result = kSequenceStopped;
            return out;
        case TrainEnd::Reported:
            break;
    }
    link.Read();
    if (port.StopRequested()) {
        out.result = link.Failed() ? FailureOf(link) : kSequenceStopped;
        return out;
    }

    link.Send({kCommandPrefix, static_cast<std::uint8_t>(kCommandReadout)});
    if (link.Interrupted()) {
        // The instrument waits for the key; the read-out it answers with is
        // discarded with the link's purge after the stop.
        port.WriteByte(kReadoutKey, nullptr);
        out.result = kSequenceStopped;
        return out;
    }
    link.Write(kReadoutKey);
    for (int i = 0; i < kReadoutHeaderBytes; ++i) {
        link.Read();
    }
    ReadoutWords words{};
    for (std::uint16_t& word : words) {
        const int high = link.Read();
        word = static_cast<std::uint16_t>(high * 256 + link.Read());
    }
    if (link.Failed()) {
        out.result = FailureOf(link);
        return out;
    }
    if (AnswersOutOfStep(port)) {
        out.result = kSequenceOutOfStep;
        return out;
    }
    out.readout = ConvertReadout(words, settings);
    out.result = kSequenceOk;
    return out;
}

std::string SequenceFailureText(int result) {
    switch (result) {
        case kSequenceNotFinished:
            return "The instrument did not finish the measurement sequence.";
        case kSequenceOutOfStep:
            return "The instrument's answers were out of step.";
        default:
            return "The instrument stopped answering. Check that it is switched on and connected.";
    }
}
