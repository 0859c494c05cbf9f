#pragma once
// Measurement › Instrument…: the instrument the program talks to, chosen
// among the first FTDI bridge (device index 0, as when nothing is chosen),
// each attached FTDI bridge by its serial number, each USB serial tty, the
// simulated instrument, or a serial device path typed in. When nothing is
// attached the dialog says so and where the check of a real instrument is
// described; a typed path must name a character device that exists.

#include <optional>
#include <string>
#include <vector>

class QWidget;

// One thing the dialog offers: its words, its device value ("ftdi",
// "ftdi:SERIAL", "tty:PATH", "sim") and whether it is a bridge or tty found
// attached.
struct InstrumentOption {
    std::string text;
    std::string device;
    bool attached = false;
};

// The words the dialog shows when no bridge and no USB serial tty is attached.
inline constexpr const char* kNothingAttachedText =
    "No FTDI bridge and no USB serial tty is attached. Plug the instrument's USB cable in; "
    "docs/hardware-check.md checks a real instrument step by step.";

// The first FTDI bridge, the attached bridges and USB serial ttys, the
// simulated instrument.
std::vector<InstrumentOption> InstrumentOptions();

// Shows the options with current checked (a device value; a tty path not
// offered goes into the path field). The chosen device value, or nothing when
// the user cancelled.
std::optional<std::string> AskInstrument(QWidget* parent,
                                         const std::vector<InstrumentOption>& options,
                                         const std::string& current);
