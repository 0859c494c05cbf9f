/*
 * Sorts a command's arguments into options, lists and operands in one pass, using the names each
 * command accepts. Any argument that fits no rule makes the whole parse fail, and the caller then
 * reports the usage. The search for a help request is a separate scan that needs no option names.
 */
#include "tools/wqdtool/arguments.h"

#include <algorithm>

namespace wqdtool {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<Arguments> ParseArguments(const std::vector<std::string>& args,
                                        const std::vector<std::string>& valueOptions,
                                        const std::vector<std::string>& flagOptions,
                                        const std::vector<std::string>& listOptions) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested first, so that after "--" even "-x" or a second "--" is an operand.
        if (optionsEnded || !arg.starts_with('-')) {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (Contains(flagOptions, arg)) {
            // emplace leaves an existing entry alone and reports false, which is how a repeated
            // option is noticed.
            if (!parsed.options.emplace(arg, "").second) {
                return std::nullopt;
            }
        } else if (Contains(listOptions, arg) && i + 1 < args.size() &&
                   !args[i + 1].starts_with('-')) {
            parsed.lists[arg].push_back(args[++i]);
        } else if (Contains(valueOptions, arg) && i + 1 < args.size() &&
                   !args[i + 1].starts_with('-')) {
            // The increment consumes the value: "-o a b" gives -o the value a and leaves b as an
            // operand. An empty value is accepted.
            if (!parsed.options.emplace(arg, args[++i]).second) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == "--help" || arg == "-h") {
            return true;
        }
    }
    return false;
}

}  // namespace wqdtool
