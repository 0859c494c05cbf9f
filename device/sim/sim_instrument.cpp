/*
 * Acts out the instrument's side of the serial protocol as a state machine fed one byte at a time.
 * Receive() first lets due events happen, then echoes the byte and moves between waiting for '@',
 * the command character, its data bytes and the read-out key. Completed data is decoded into the
 * sequence, a start computes the read-out and schedules the end byte, and a read-out command sends
 * the stored words. Answers pass through Answer(), which injects the configured faults, then
 * Send(), which keeps the line order, then Emit(), which makes them readable. The caller supplies
 * all times, and they must come from one clock.
 */
#include "device/sim/sim_instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Bits of m_programmedSinceStart, one per programming command.
constexpr const char* kProgramCommands = "TptgG*";
// Six ones, 63: one bit for each character of kProgramCommands. The two must change together, as
// Programmed() tests for equality.
constexpr unsigned kAllProgrammed = (1u << 6) - 1;

// Bit by position in the list: 'T' gives 1, 'p' 2, 't' 4 and '*' 32. Other bytes give 0, which
// leaves a mask unchanged when or-ed in.
unsigned ProgramBit(std::uint8_t command) {
    for (unsigned i = 0; kProgramCommands[i]; ++i) {
        if (static_cast<std::uint8_t>(kProgramCommands[i]) == command) {
            return 1u << i;
        }
    }
    return 0;
}

// Shows the character only for printable ASCII: 0x41 becomes "0x41 ('A')", 0x0A just "0x0A".
std::string ByteText(std::uint8_t byte) {
    char text[16];
    if (byte >= 0x20 && byte < 0x7F) {
        std::snprintf(text, sizeof text, "0x%02X ('%c')", byte, byte);
    } else {
        std::snprintf(text, sizeof text, "0x%02X", byte);
    }
    return text;
}

// High byte first: 0x01, 0x2C gives 300. The caller must make sure that at + 1 is within data.
int Word(const std::vector<std::uint8_t>& data, std::size_t at) {
    return data[at] << 8 | data[at + 1];
}

}  // namespace

CSimInstrument::CSimInstrument(SimConfig config)
    : m_config(std::move(config)), m_noise(m_config.seed) {
    m_data.reserve(1 + 3 + 3 * kMaxPulses);
    // A read-out before any start, possible when not strict, thus returns the dark level: 0.05 is
    // word 62259.
    m_readout.fill(SimLevelToWord(kSimBaseLevel));
}

// The serial number in the config decides, not the bridge's EEPROM string. Revision 1 has one more
// byte in the pulse train data.
int CSimInstrument::Revision() const {
    return m_config.serialNumber == kRevision1SerialNumber ? 1 : 0;
}

bool CSimInstrument::Vanished() const {
    // A negative vanishAfter turns this off, 0 means gone from the beginning, and 3 lets three
    // bytes in.
    return m_config.vanishAfter >= 0 &&
           m_receivedCount >= static_cast<std::uint64_t>(m_config.vanishAfter);
}

// Takes up to max of the oldest readable bytes, possibly none. Bytes held back in the late tail
// are not included.
std::size_t CSimInstrument::Take(std::uint8_t* buffer, std::size_t max) {
    const std::size_t n = std::min(max, m_output.size());
    std::copy_n(m_output.begin(), n, buffer);
    m_output.erase(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// Clears the logs only; m_receivedCount runs on, so the vanishing point and the byte numbers in
// errors do not shift.
void CSimInstrument::ClearLog() {
    m_received.clear();
    m_sent.clear();
    m_wireLog.clear();
}

void CSimInstrument::Answer(std::uint8_t byte) {
    // Counted even when the answer is then withheld, so dropEvery = 3 loses answers 3, 6, 9 and so
    // on. strayAfter uses the same numbers, but a dropped answer brings no stray byte, and stray
    // bytes are not counted themselves.
    ++m_answers;
    if (m_config.silent ||
        (m_config.dropEvery > 0 && m_answers % static_cast<unsigned>(m_config.dropEvery) == 0)) {
        return;
    }
    Send(byte);
    const auto& stray = m_config.strayAfter;
    if (std::find(stray.begin(), stray.end(), static_cast<long>(m_answers)) != stray.end()) {
        Send(kSimStrayByte);
    }
}

void CSimInstrument::Send(std::uint8_t byte) {
    // The line keeps the order of the bytes: what comes after a late byte
    // waits behind it.
    if (m_tailDueMs) {
        m_tail.push_back(byte);
    } else {
        Emit(byte);
    }
}

// Logs a byte when it becomes readable, so a late byte stands in the wire log after whatever the
// host sent meanwhile.
void CSimInstrument::Emit(std::uint8_t byte) {
    m_output.push_back(byte);
    if (m_config.keepWireLog) {
        m_sent.push_back(byte);
        m_wireLog.push_back({false, byte});
    }
}

void CSimInstrument::Fail(const std::string& what, std::uint8_t byte) {
    m_error = "byte " + std::to_string(m_receivedCount) + " (" + ByteText(byte) + "): " + what;
    // Cancels the end byte of a running train, so that nobody goes on waiting for it. The byte
    // number in the message starts at 1, since Receive() counts before it checks.
    m_endDueMs.reset();
}

std::optional<std::uint64_t> CSimInstrument::NextDueMs() const {
    if (m_endDueMs && m_tailDueMs) {
        return std::min(*m_endDueMs, *m_tailDueMs);
    }
    return m_endDueMs ? m_endDueMs : m_tailDueMs;
}

void CSimInstrument::Advance(std::uint64_t nowMs) {
    // The tail goes first, so when both are due the end byte follows it. If only the end byte is
    // due, Send() queues it behind the tail. Tail bytes use Emit() because Answer() has already
    // counted them.
    if (m_tailDueMs && nowMs >= *m_tailDueMs) {
        m_tailDueMs.reset();
        for (std::uint8_t byte : m_tail) {
            Emit(byte);
        }
        m_tail.clear();
    }
    if (m_endDueMs && nowMs >= *m_endDueMs && !Failed()) {
        m_endDueMs.reset();
        Answer(kSimEndByte);
    }
}

void CSimInstrument::Receive(std::uint8_t byte, std::uint64_t nowMs) {
    ++m_receivedCount;
    if (m_config.keepWireLog) {
        m_received.push_back(byte);
        m_wireLog.push_back({true, byte});
    }
    // Before the byte is judged, so that an end byte due by now precedes its echo and a byte
    // arriving just as the train ends is not rejected as too early.
    Advance(nowMs);
    // After a protocol error bytes are still counted and logged, but get no answer, so the first
    // error stays.
    if (Failed()) {
        return;
    }
    const bool strict = m_config.strict;
    // Advance() has just cleared a due time that was reached, so one still set means the train is
    // running.
    if (strict && m_endDueMs) {
        Fail("received while the pulse train was running", byte);
        return;
    }
    switch (m_state) {
        case State::Command:
            if (byte == kCommandPrefix) {
                m_state = State::CommandChar;
            } else if (strict) {
                Fail("expected '@' to begin a command", byte);
                return;
            }
            Answer(byte);
            break;
        case State::CommandChar:
            BeginCommand(byte, nowMs);
            break;
        case State::Data:
            TakeData(byte);
            break;
        case State::ReadoutKey:
            // Set before the key is checked: right or wrong, the key ends the read-out command and
            // the next byte begins a new one.
            m_state = State::Command;
            if (byte == kReadoutKey) {
                SendReadout(nowMs);
            } else if (strict) {
                Fail("the read-out command \"@r\" must be followed by 0xFC", byte);
            } else {
                Answer(byte);
            }
            break;
    }
}

void CSimInstrument::BeginCommand(std::uint8_t command, std::uint64_t nowMs) {
    const bool strict = m_config.strict;
    // The default for commands without data and for rejected ones; those that take data switch to
    // State::Data at the end, and the read-out to State::ReadoutKey.
    m_state = State::Command;
    m_command = command;
    m_data.clear();
    switch (command) {
        case kCommandTrigger:
        case kCommandIntegrator:
        case kCommandPreamp:
        case kCommandTrain:  // the pulse count; the rest follows once it is known
            m_expected = 1;
            break;
        case kCommandScope:
            m_expected = 2;
            break;
        case kCommandPulses:
            m_expected = 2 * kPulseParameterWords;
            break;
        case kCommandStart:
        case kCommandStartPulseHeight:
            if (strict && !Programmed()) {
                Fail("start before the sequence was fully programmed", command);
                return;
            }
            // The echo must precede Start(), which sends the end byte at once when the train has
            // no length.
            Answer(command);
            Start(static_cast<char>(command), nowMs);
            return;
        case kCommandReadout:
            if (strict && m_starts == 0) {
                Fail("read-out before any sequence ran", command);
                return;
            }
            Answer(command);
            m_state = State::ReadoutKey;
            return;
        default:
            if (strict) {
                Fail("unknown command character", command);
                return;
            }
            Answer(command);
            return;
    }
    Answer(command);
    m_state = State::Data;
}

void CSimInstrument::TakeData(std::uint8_t byte) {
    const bool strict = m_config.strict;
    // Noted before the byte is stored, as both the range checks and the length of the train depend
    // on it.
    const bool first = m_data.empty();
    if (strict && first) {
        if (m_command == kCommandTrain && (byte < 1 || byte > kMaxPulses)) {
            Fail("pulse count outside 1..250", byte);
            return;
        }
        if (m_command == kCommandTrigger && byte > 3) {
            Fail("trigger byte has bits other than external trigger (1) and falling edge (2)",
                 byte);
            return;
        }
        if (m_command == kCommandScope && byte > 2) {
            Fail("scope selector is not 0, 1 or 2", byte);
            return;
        }
    }
    Answer(byte);
    m_data.push_back(byte);
    // The count byte fixes the length: 2 pulses need 1 + 2 + 6 = 9 bytes, or 10 on revision 1.
    // This must happen before the size test below, which would otherwise end the command after the
    // count. A count of 0, accepted when not strict, leaves just the first interval.
    if (m_command == kCommandTrain && first) {
        const std::size_t firstInterval = Revision() == 1 ? 3 : 2;
        m_expected = 1 + firstInterval + 3 * static_cast<std::size_t>(byte);
    }
    if (m_data.size() == m_expected) {
        FinishCommand();
        m_state = State::Command;
    }
}

// Runs once all expected bytes are in m_data, so the fixed indexes are valid. Until then the
// sequence keeps its former values.
void CSimInstrument::FinishCommand() {
    m_programmedSinceStart |= ProgramBit(m_command);
    switch (m_command) {
        case kCommandTrigger:
            m_sequence.trigger = m_data[0];
            break;
        case kCommandPulses:
            // Relies on parameterWords having no more than kPulseParameterWords entries, the
            // number of words collected.
            for (std::size_t i = 0; i < m_sequence.parameterWords.size(); ++i) {
                m_sequence.parameterWords[i] = Word(m_data, 2 * i);
            }
            break;
        case kCommandTrain:
            DecodeTrain();
            break;
        case kCommandIntegrator:
            m_sequence.integrationGain = m_data[0];
            break;
        case kCommandPreamp:
            m_sequence.preampGain = m_data[0];
            break;
        case kCommandScope:
            m_sequence.scopeSelector = m_data[0];
            m_sequence.reload = m_data[1];
            break;
        default:
            break;
    }
}

// Layout: pulse count, first interval (a range byte on revision 1 only, then a word), then a range
// byte and a word for each pulse. Without the range byte, two pulses begin at offsets 3 and 6.
void CSimInstrument::DecodeTrain() {
    const int n = m_data[0];
    std::size_t at = 1;
    SimInterval first;
    if (Revision() == 1) {
        first.range = m_data[at++];
    }
    first.word = Word(m_data, at);
    at += 2;
    first.us = DecodeFirstIntervalUs(first.range, first.word);
    m_sequence.pulses = n;
    m_sequence.firstInterval = first;
    m_sequence.intervals.clear();
    for (int i = 0; i < n; ++i, at += 3) {
        const int range = m_data[at];
        const int word = Word(m_data, at + 1);
        m_sequence.intervals.push_back({range, word, DecodeIntervalUs(range, word)});
    }
}

bool CSimInstrument::Programmed() const {
    return m_programmedSinceStart == kAllProgrammed;
}

void CSimInstrument::Start(char command, std::uint64_t nowMs) {
    m_sequence.start = command;
    // In strict mode every programming command must therefore be sent again before the next start.
    m_programmedSinceStart = 0;
    ++m_starts;
    // Computed once per start, so reading out twice gives the same words, noise included. A fixed
    // read-out draws nothing from the noise source.
    m_readout = m_fixedReadout ? *m_fixedReadout : SimulateReadout(m_sequence, m_noise);
    if (!m_config.neverFinish) {
        // Rounded up so that the end byte never comes early: 1234.5 us becomes 2 ms. A negative
        // length counts as 0, as it could not be converted to the unsigned time.
        const double trainMs = std::ceil(m_sequence.TrainUs() / 1000.0);
        m_endDueMs = nowMs + static_cast<std::uint64_t>(std::max(trainMs, 0.0));
        Advance(nowMs);
    }
}

void CSimInstrument::SendReadout(std::uint64_t nowMs) {
    ++m_readouts;
    Answer(kReadoutKey);
    if (m_config.strayInHeader) {
        // Sent past Answer(), so it does not shift the numbering that dropEvery and strayAfter go
        // by.
        Send(kSimStrayByte);
    }
    Answer(0);
    Answer(kReadoutWords);
    for (std::size_t i = 0; i < m_readout.size(); ++i) {
        const std::uint16_t word = m_readout[i];
        Answer(static_cast<std::uint8_t>(word >> 8));
        const bool last = i + 1 == m_readout.size();
        if (last && m_config.lateTailMs > 0) {
            // Set after the last word's high byte has gone out and before its low byte, so Send()
            // holds back just that one. With lateTailMs = 50, a read-out at 1000 completes at
            // 1050.
            m_tailDueMs = nowMs + static_cast<std::uint64_t>(m_config.lateTailMs);
        }
        Answer(static_cast<std::uint8_t>(word & 0xFF));
    }
}
