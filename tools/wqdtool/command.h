#pragma once
// wqdtool's commands register themselves here; main() dispatches by name.
//
// Exit status convention: 0 success, 1 the program's own failure (its message
// on standard error), 2 a usage error.

#include <functional>
#include <string>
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
};

std::vector<Command>& Commands();

// A file-scope object of this type adds a command before main() runs.
struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

// Prints "usage: wqdtool <usage>" on standard error and returns kExitUsage.
int UsageError(const Command& command);

}  // namespace wqdtool
