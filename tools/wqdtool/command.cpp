/*
 * Holds the list of registered commands and the output functions they share. WriteOut remembers
 * the first failure instead of returning it, so commands print without checking, and FinishOutput,
 * called last, turns a remembered failure into the exit status.
 */
#include "tools/wqdtool/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/message_text.h"

namespace wqdtool {

// A local static is made on first use, so registrations in other source files may run in any order
// before main().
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

std::string HelpText(const Command& command) {
    std::string text = "usage: wqdtool " + command.usage + "\n\n" + command.summary + "\n";
    if (!command.details.empty()) {
        text += "\n" + command.details + "\n";
    }
    return text;
}

namespace {

// The cause of the first failed write to standard output, 0 while none failed.
int g_outputError = 0;

}  // namespace

void WriteOut(std::string_view text) {
    // Only the first cause is kept, since later failures usually just follow from it.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && g_outputError == 0) {
        g_outputError = errno != 0 ? errno : EIO;
    }
}

void WriteTerminal(std::string_view text) {
    WriteOut(TerminalText(text));
}

void PrintError(std::string_view message) {
    std::fputs((TerminalText(message) + "\n").c_str(), stderr);
}

int FinishOutput(int status) {
    // Cleared so that an old errno is not reported as the reason for a failed flush.
    errno = 0;
    if (std::fflush(stdout) != 0 && g_outputError == 0) {
        g_outputError = errno != 0 ? errno : EIO;
    }
    if (g_outputError == 0 && std::ferror(stdout)) {
        g_outputError = EIO;  // a write failed that did not go through WriteOut
    }
    if (g_outputError == 0) {
        return status;
    }
    std::fprintf(stderr, "wqdtool: cannot write to standard output: %s\n",
                 std::strerror(g_outputError));
    // Replaces whatever status the command returned, even 130 after a signal.
    return kExitFailure;
}

}  // namespace wqdtool
