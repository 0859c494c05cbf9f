/*
 * Finds the first device option in either spelling, takes it out of the arguments and passes its
 * value to the bridge selection.
 */
#include "tools/wqdtool/device_option.h"

#include "device/bridge_selection.h"

namespace wqdtool {

namespace {
constexpr std::string_view kOption = "--device";
}  // namespace

std::string TakeDeviceOption(std::vector<std::string>& args) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == kOption) {
            if (it + 1 == args.end()) {
                return "--device needs a value: ftdi, ftdi:SERIAL, tty:PATH or sim";
            }
            // Copied first, because erase invalidates the iterators the value is read through.
            const std::string device = *(it + 1);
            args.erase(it, it + 2);
            return SelectBridge(device);
        }
        if (it->starts_with(std::string(kOption) + "=")) {
            // Skips the name and the equals sign: "--device=sim" leaves "sim".
            const std::string device = it->substr(kOption.size() + 1);
            args.erase(it);
            return SelectBridge(device);
        }
    }
    return SelectBridgeFromEnvironment();
}

}  // namespace wqdtool
