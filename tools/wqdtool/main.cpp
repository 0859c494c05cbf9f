// wqdtool: the headless companion of WQD. Runs the program's own document,
// instrument and drawing code from the command line.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/wqdtool/command.h"

namespace {

void PrintHelp(std::FILE* out) {
    auto commands = wqdtool::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::fprintf(out, "Usage: wqdtool COMMAND [ARGS]\n\nCommands:\n");
    for (const auto& command : commands) {
        std::fprintf(out, "  %s\n      %s\n", command.usage.c_str(), command.summary.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
