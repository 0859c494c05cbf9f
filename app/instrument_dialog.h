#pragma once
// Measurement › Instrument…: the instrument the program talks to, chosen
// among the first FTDI bridge (device index 0, as when nothing is chosen),
// each attached FTDI bridge by its serial number, each USB serial tty, the
// simulated instrument, or a serial device path typed in.

#include <optional>
#include <string>
#include <vector>

class QWidget;

// One thing the dialog offers: its words and its device value ("ftdi",
// "ftdi:SERIAL", "tty:PATH", "sim").
struct InstrumentOption {
    std::string text;
    std::string device;
};

// The first FTDI bridge, the attached bridges and USB serial ttys, the
// simulated instrument.
std::vector<InstrumentOption> InstrumentOptions();

// Shows the options with current checked (a device value; a tty path not
// offered goes into the path field). The chosen device value, or nothing when
// the user cancelled.
std::optional<std::string> AskInstrument(QWidget* parent,
                                         const std::vector<InstrumentOption>& options,
                                         const std::string& current);
