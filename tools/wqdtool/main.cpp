// wqdtool: the headless companion of WQD. Runs the program's own document,
// instrument and drawing code from the command line. --verbose, anywhere on
// the line, logs every byte on the wire (as WQD_LOG=wire does).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/log.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/command.h"

namespace {

// Sorts a copy of the registry by name, because the order of registration across source files is
// not fixed; the registry itself stays as it was.
std::string HelpText() {
    auto commands = wqdtool::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string text =
        "Usage: wqdtool [--verbose] COMMAND [ARGS]\n       wqdtool COMMAND --help\n\n"
        "  --verbose\n      log what the device layer does and every byte on the wire, with time "
        "stamps,\n      on standard error (WQD_LOG=debug or wire does the same)\n\nCommands:\n";
    for (const auto& command : commands) {
        text += "  " + command.usage + "\n      " + command.summary + "\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Read before --verbose is handled, so the option overrides the level from the environment. A
    // bad value ends every call with status 2, even a call for help.
    if (const std::string error = SetLogLevelFromEnvironment(); !error.empty()) {
        std::fprintf(stderr, "wqdtool: %s\n", error.c_str());
        return wqdtool::kExitUsage;
    }
    // Removed wherever it stands, so args[0] is the command name in "wqdtool --verbose series ..."
    // too.
    if (std::erase(args, "--verbose") > 0) {
        SetLogLevel(LogLevel::Wire);
    }
    // A missing command is a usage error, so the help goes to standard error; help that was asked
    // for goes to standard output with status 0.
    if (args.empty()) {
        std::fputs(HelpText().c_str(), stderr);
        return wqdtool::kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        wqdtool::WriteOut(HelpText());
        return wqdtool::FinishOutput(wqdtool::kExitOk);
    }
    for (const auto& command : wqdtool::Commands()) {
        if (command.name == args[0]) {
            // The command sees only what follows its name: "strip a.wqd -o b.wqd" runs with three
            // arguments.
            args.erase(args.begin());
            if (wqdtool::AsksForHelp(args)) {
                wqdtool::WriteOut(wqdtool::HelpText(command));
                return wqdtool::FinishOutput(wqdtool::kExitOk);
            }
            // Wrapped so that output lost to a full disk fails a command that otherwise succeeded.
            return wqdtool::FinishOutput(command.run(args));
        }
    }
    wqdtool::PrintError("wqdtool: unknown command '" + args[0] + "' (see wqdtool --help)");
    return wqdtool::kExitUsage;
}
