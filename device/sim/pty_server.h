#pragma once
// Serves the simulated instrument on a pseudo-terminal, for a host that talks
// to it through "tty:PATH" with real byte I/O (`wqdtool simulate`, the
// lock-step benchmark). Each byte is answered as soon as it is read; the end
// byte is written when the train is over, on the real clock (AfxClock()).
// The server keeps the terminal's slave side open itself, so the terminal
// stays raw and usable while hosts open and close it. A host takes the
// terminal for itself (exclusive mode), which outlives the host as long as
// the server holds the terminal too: whenever a host closes the terminal,
// however it ended (killed included), the server looks whether any other
// process still has it open, and when none has, clears the exclusive mode
// for the next host. When the instrument
// vanishes, the server closes the terminal and Serve() returns.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "device/sim/sim_instrument.h"

class CSimPtyServer {
public:
    explicit CSimPtyServer(SimConfig config = {});
    ~CSimPtyServer();
    CSimPtyServer(const CSimPtyServer&) = delete;
    CSimPtyServer& operator=(const CSimPtyServer&) = delete;

    // Creates the pseudo-terminal in raw mode. Returns an empty string, or
    // what went wrong.
    std::string Open();
    // Path of the terminal's slave side, for "tty:PATH" (after Open()).
    const std::string& SlavePath() const { return m_slavePath; }

    // Answers the host until RequestStop() or until the instrument vanishes.
    // Returns an empty string, or what went wrong.
    std::string Serve();
    // Makes Serve() return soon; safe from another thread and from a signal
    // handler.
    void RequestStop();

    // Called once, from Serve(), when strict mode rejects a byte.
    void OnProtocolError(std::function<void(const std::string&)> report) {
        m_onProtocolError = std::move(report);
    }

    // Only while Serve() is not running on another thread.
    CSimInstrument& Instrument() { return m_instrument; }

private:
    // How long to wait for the host: until the end byte or a late read-out
    // tail is due, or for ever.
    int PollTimeoutMs(std::uint64_t nowMs) const;
    // Acts on what poll() saw on the terminal; Serve()'s result when serving
    // ends, nothing to go on.
    std::optional<std::string> OnTerminalReady(short revents, std::uint64_t nowMs);
    bool HandleInput(std::uint64_t nowMs);
    // After a host closed the terminal: clears its exclusive mode when no
    // other process has it open.
    void HandleHostEvents();
    // Reports the first byte strict mode rejected, once.
    void ReportProtocolError();
    bool Flush();
    void CloseAll();

    CSimInstrument m_instrument;
    int m_master = -1;
    int m_slave = -1;
    int m_stop = -1;   // eventfd written by RequestStop()
    int m_watch = -1;  // inotify descriptor watching the slave side
    int m_hosts = 0;   // hosts that have the terminal open
    std::string m_slavePath;
    std::function<void(const std::string&)> m_onProtocolError;
    bool m_reported = false;
};
