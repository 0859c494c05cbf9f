#include "tools/wqdtool/command.h"

#include <cstdio>
#include <utility>

namespace wqdtool {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

CommandRegistration::CommandRegistration(Command command) {
    Commands().push_back(std::move(command));
}

int UsageError(const Command& command) {
    std::fprintf(stderr, "usage: wqdtool %s\n", command.usage.c_str());
    return kExitUsage;
}

}  // namespace wqdtool
