// wqdtool: the headless companion of WQD. Runs the program's own document,
// instrument and drawing code from the command line. --verbose, anywhere on
// the line, logs every byte on the wire (as WQD_LOG=wire does).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/log.h"
#include "tools/wqdtool/command.h"

namespace {

void PrintHelp(std::FILE* out) {
    auto commands = wqdtool::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::fprintf(out, "Usage: wqdtool [--verbose] COMMAND [ARGS]\n\n");
    std::fprintf(out,
                 "  --verbose\n      log what the device layer does and every byte on the wire, "
                 "with time stamps,\n      on standard error (WQD_LOG=debug or wire does "
                 "the same)\n\nCommands:\n");
    for (const auto& command : commands) {
        std::fprintf(out, "  %s\n      %s\n", command.usage.c_str(), command.summary.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const std::string error = SetLogLevelFromEnvironment(); !error.empty()) {
        std::fprintf(stderr, "wqdtool: %s\n", error.c_str());
        return wqdtool::kExitUsage;
    }
    if (std::erase(args, "--verbose") > 0) {
        SetLogLevel(LogLevel::Wire);
    }
    if (args.empty()) {
        PrintHelp(stderr);
        return wqdtool::kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(stdout);
        return wqdtool::kExitOk;
    }
    for (const auto& command : wqdtool::Commands()) {
        if (command.name == args[0]) {
            args.erase(args.begin());
            return command.run(args);
        }
    }
    std::fprintf(stderr, "wqdtool: unknown command '%s' (see wqdtool --help)\n", args[0].c_str());
    return wqdtool::kExitUsage;
}
