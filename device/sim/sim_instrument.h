#pragma once
// The simulated instrument: the instrument's side of the sequence protocol,
// byte for byte, independent of how the bytes travel (in the process through
// CSimBackend, or over a pseudo-terminal through CSimPtyServer).
//
// Protocol, as the instrument sees it:
//   '@' and a command character, each answered with the byte itself (echo);
//   "@T" 1 byte, "@p" 10 bytes (5 words, high byte first), "@t" the byte n,
//   the first interval (range byte and word for a revision 1 instrument, else
//   the word alone) and n times a range byte and a word, "@g" 1 byte, "@G"
//   1 byte, "@*" 2 bytes: every data byte is echoed too;
//   "@s" or "@S" starts the train; when its length (the first interval plus
//   the n intervals, decoded from the words) has passed, the end byte
//   kSimEndByte arrives;
//   "@r" then 0xFC: no echo for 0xFC, instead three bytes (0xFC, then the word
//   count 251 as a word) and the 251 words of the last sequence, high byte
//   first.
// The instrument is revision 1 when its bridge's serial number is
// kRevision1SerialNumber; that decides whether the first interval has a
// range byte.
//
// Time comes from the caller (milliseconds on AfxClock()): Receive() and
// Advance() take the current time; the end byte is queued by the first of
// them at or after the start time plus the train's length.
//
// Strict mode checks every byte against the protocol and, on the first that
// it does not allow, records a description (ProtocolError()) and answers
// nothing any more. It rejects: anything but '@' where a command begins, an
// unknown command character, any byte while the train runs, a read-out
// command not followed by 0xFC, a read-out before any sequence ran, a start
// before "@T", "@p", "@t", "@g", "@G" and "@*" were all received since the
// last start, a pulse count outside 1..250, a trigger byte above 3 and a
// scope selector above 2. Without strict mode such bytes are echoed and
// otherwise ignored.
//
// Misbehaviours (SimConfig): stay silent, never send the end byte, lose every
// Nth answer byte, vanish after N received bytes (the transport then fails
// every call as an unplugged bridge would), send stray bytes that no command
// asked for (after chosen answers, or inside each read-out's header), or send
// the last byte of each read-out some milliseconds after the rest (the
// answers to bytes received meanwhile come after it, as on a serial line).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "device/sim/signal_model.h"
#include "device/sim/sim_noise.h"
#include "device/sim/sim_sequence.h"

// The byte that reports the end of the pulse train.
constexpr std::uint8_t kSimEndByte = 0xEE;
// The byte a stray answer carries.
constexpr std::uint8_t kSimStrayByte = 0x5A;

struct SimConfig {
    std::string serialNumber = kRevision1SerialNumber;  // "" = revision 0
    bool strict = false;
    std::uint64_t seed = 1;
    bool silent = false;       // answer nothing at all
    bool neverFinish = false;  // never send the end byte
    int dropEvery = 0;         // above 0: every dropEvery-th answer byte is lost
    long vanishAfter = -1;     // 0 or more: gone once this many bytes were received
    // One stray byte (kSimStrayByte), that no command asked for, after each of
    // these answer counts: the host's answers fall out of step.
    std::vector<long> strayAfter = {};
    // One stray byte between the first and the second header byte of each
    // read-out.
    bool strayInHeader = false;
    // Above 0: the last byte of each read-out (and a stray byte due after
    // it) arrives this many milliseconds after the rest; what the instrument
    // sends meanwhile follows it.
    int lateTailMs = 0;
    bool keepWireLog = true;  // false: Received(), Sent() and WireLog() stay empty
};

// One byte on the wire, in the order they passed.
struct SimWireByte {
    bool fromHost;  // true: received by the instrument; false: sent by it
    std::uint8_t value;
    friend bool operator==(const SimWireByte&, const SimWireByte&) = default;
};

class CSimInstrument {
public:
    explicit CSimInstrument(SimConfig config = {});

    const SimConfig& Config() const { return m_config; }
    // 1 for the revision 1 serial number, else 0.
    int Revision() const;

    // --- Transport side ---
    // One byte from the host at time nowMs; its answer, if any, is queued.
    void Receive(std::uint8_t byte, std::uint64_t nowMs);
    // Queues the end byte when the train is over at nowMs.
    void Advance(std::uint64_t nowMs);
    // When the end byte is due, while a train runs that will finish.
    std::optional<std::uint64_t> EndDueMs() const { return m_endDueMs; }
    // When Advance() next has something to send: the end byte or a late
    // read-out tail.
    std::optional<std::uint64_t> NextDueMs() const;
    // Answer bytes waiting to be taken.
    std::size_t Pending() const { return m_output.size(); }
    // Moves up to max waiting bytes into buffer; returns how many.
    std::size_t Take(std::uint8_t* buffer, std::size_t max);
    // Forgets the waiting answer bytes (a purge of the receive queue).
    void DiscardPending() { m_output.clear(); }
    // True once the configured number of bytes was received.
    bool Vanished() const;

    // --- Inspection, for tests ---
    bool Failed() const { return !m_error.empty(); }
    // Description of the first byte strict mode rejected; empty if none.
    const std::string& ProtocolError() const { return m_error; }
    // How many bytes were received in all.
    std::uint64_t ReceivedCount() const { return m_receivedCount; }
    // Every byte received, every byte sent, and both interleaved (kept only
    // with SimConfig::keepWireLog).
    const std::vector<std::uint8_t>& Received() const { return m_received; }
    const std::vector<std::uint8_t>& Sent() const { return m_sent; }
    const std::vector<SimWireByte>& WireLog() const { return m_wireLog; }
    void ClearLog();
    // The sequence as programmed so far; each command overwrites its fields,
    // the start command sets start.
    const SimSequence& Sequence() const { return m_sequence; }
    // How many trains were started, and read-outs sent.
    int StartCount() const { return m_starts; }
    int ReadoutCount() const { return m_readouts; }
    // The words the last started sequence measured (what a read-out sends).
    const SimReadout& LastReadout() const { return m_readout; }
    // Makes every later sequence measure exactly these words.
    void SetReadoutWords(const SimReadout& words) { m_fixedReadout = words; }
    void ClearReadoutWords() { m_fixedReadout.reset(); }

private:
    enum class State { Command, CommandChar, Data, ReadoutKey };

    // An answer to the host (unless dropped), and the stray byte due after it.
    void Answer(std::uint8_t byte);
    // A byte for the host: on the wire now, or held back with the late tail.
    void Send(std::uint8_t byte);
    // A byte out on the wire.
    void Emit(std::uint8_t byte);
    void Fail(const std::string& what, std::uint8_t byte);
    void BeginCommand(std::uint8_t command, std::uint64_t nowMs);
    void TakeData(std::uint8_t byte);
    void FinishCommand();
    void DecodeTrain();
    void Start(char command, std::uint64_t nowMs);
    void SendReadout(std::uint64_t nowMs);
    bool Programmed() const;

    SimConfig m_config;
    CSimNoise m_noise;
    State m_state = State::Command;
    std::uint8_t m_command = 0;
    std::vector<std::uint8_t> m_data;
    std::size_t m_expected = 0;
    std::optional<std::uint64_t> m_endDueMs;
    // The late tail of a read-out, with everything sent after it, and when
    // it goes out.
    std::vector<std::uint8_t> m_tail;
    std::optional<std::uint64_t> m_tailDueMs;
    std::deque<std::uint8_t> m_output;
    std::uint64_t m_answers = 0;
    std::string m_error;
    std::vector<std::uint8_t> m_received;
    std::vector<std::uint8_t> m_sent;
    std::vector<SimWireByte> m_wireLog;
    std::uint64_t m_receivedCount = 0;
    SimSequence m_sequence;
    unsigned m_programmedSinceStart = 0;  // bit per command received since the last start
    int m_starts = 0;
    int m_readouts = 0;
    SimReadout m_readout{};
    std::optional<SimReadout> m_fixedReadout;
};
