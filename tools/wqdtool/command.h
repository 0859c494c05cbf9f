#pragma once
// wqdtool's commands register themselves here; main() dispatches by name.
//
// Exit status convention: 0 success, 1 the program's own failure (its message
// on standard error), 2 a usage error.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wqdtool {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Command {
    std::string name;
    std::string usage;    // one line: "info FILE"
    std::string summary;  // one line: what it does
    std::function<int(const std::vector<std::string>& args)> run;
    std::string details = {};  // more paragraphs for --help; may be empty
};

std::vector<Command>& Commands();

// A file-scope object of this type adds a command before main() runs.
struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

// Prints "usage: wqdtool <usage>" on standard error and returns kExitUsage.
int UsageError(const Command& command);

// The answer to "wqdtool COMMAND --help": the usage line and the summary.
std::string HelpText(const Command& command);

// Writes text to standard output as it is (JSON, data). A failed write is
// kept for FinishOutput.
void WriteOut(std::string_view text);
// Writes text meant for a terminal to standard output (tables, lines of
// values): its control characters but the line feed and the tab written
// \xNN (TerminalText), so that what a file holds cannot send the terminal
// commands.
void WriteTerminal(std::string_view text);
// Writes a message on standard error, written out as WriteTerminal writes,
// with a line feed: "wqdtool list: ... is not a folder".
void PrintError(std::string_view message);
// Flushes standard output. When anything written to it failed, says why on
// standard error ("wqdtool: cannot write to standard output: No space left
// on device") and returns kExitFailure; otherwise status.
int FinishOutput(int status);

}  // namespace wqdtool
