#pragma once
// The arguments of a wqdtool command: options and operands (file names).
// Before "--", every argument that starts with '-' is an option, never a
// file name; an option that takes a value takes the next argument, which
// must not start with '-' either ("-o ./-x" names such a file). After "--"
// every argument is an operand.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wqdtool {

struct Arguments {
    std::map<std::string, std::string> options;             // by name; "" as the value of a flag
    std::map<std::string, std::vector<std::string>> lists;  // options that may come again
    std::vector<std::string> operands;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// Nothing when an option is unknown, given twice (other than a list
// option, whose values are kept in order), or lacks its value.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args,
                                        const std::vector<std::string>& valueOptions,
                                        const std::vector<std::string>& flagOptions = {},
                                        const std::vector<std::string>& listOptions = {});

// Whether the arguments ask for the command's help: "--help" or "-h" before "--".
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace wqdtool
