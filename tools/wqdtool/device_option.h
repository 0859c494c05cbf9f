#pragma once
// The --device option that wqdtool's instrument commands share.

#include <string>
#include <vector>

namespace wqdtool {

// Usage text of the option, to append to a command's usage line.
inline constexpr const char* kDeviceOptionUsage = "[--device ftdi[:SERIAL]|tty:PATH|sim]";

// Takes "--device DEV" or "--device=DEV" out of args and selects the bridge it
// names; without the option the environment variable WQD_DEVICE decides.
// Returns an empty string, or the message for a bad or missing value.
std::string TakeDeviceOption(std::vector<std::string>& args);

}  // namespace wqdtool
