/*
 * Settles the path from the chosen name's text alone, except that an open dialog first checks the
 * disk for an existing file.
 */
#include "framework/default_extension.h"

#include <filesystem>
#include <system_error>

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt) {
    if (defaultExt.empty()) {
        return path;
    }
    const auto slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const auto dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    if (hasExtension) {
        return path;
    }
    // defaultExt must come without a leading point, since one is supplied here.
    return path + (name.ends_with('.') ? "" : ".") + defaultExt;
}

std::string FileDialogChoice(const FileDialogRequest& request, const std::string& chosen) {
    // With an error code exists does not throw; a failed check counts as no file.
    std::error_code ignored;
    if (request.bOpenFileDialog && std::filesystem::exists(chosen, ignored)) {
        return chosen;
    }
    return WithDefaultExtension(chosen, request.defaultExt);
}
