#pragma once
// The program's log on standard error, each line with a time stamp to the
// microsecond. Failures of the libraries and system calls below the program
// (with their own text) and notes are always logged; at "debug" also what the device
// layer does (opening, configuring, closing a link); at "wire" also every
// byte that goes to and comes from the instrument. Safe from any thread.
//
// The program and wqdtool take the level from WQD_LOG ("debug" or "wire");
// wqdtool's --verbose means "wire".

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

enum class LogLevel { Errors, Debug, Wire };

inline constexpr const char* kLogEnvironmentVariable = "WQD_LOG";

void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();
// True when lines of that level are written.
bool IsLogging(LogLevel level);

// Sets the level from WQD_LOG ("debug", "wire"; unset or empty: errors only).
// Returns an empty string, or the message for a value it does not know (the
// level is left as it was).
std::string SetLogLevelFromEnvironment();

void LogError(const std::string& text);
// Something worth knowing for whoever looks after the program that is not a
// failure the user has to act on (a save that had to take another way, a
// profile that could not be used); written at every level.
void LogNote(const std::string& text);
void LogDebug(const std::string& text);
// One line per transfer at "wire": direction ("tx" or "rx") and the bytes in
// hexadecimal; a read that got fewer bytes than asked says how many it asked.
void LogWire(const char* direction, const std::uint8_t* bytes, std::size_t count,
             std::size_t asked);

// Sends the log to out instead of standard error, for tests; nullptr goes
// back to standard error.
void SetLogStream(std::ostream* out);
