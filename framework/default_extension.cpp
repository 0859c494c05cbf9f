#include "framework/default_extension.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// The extension of the file name of path, without its point; "" for none
// (a leading point starts a hidden file's name, not an extension).
std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const auto dot = name.find_last_of('.');
    return dot != std::string::npos && dot > 0 ? name.substr(dot + 1) : std::string();
}

bool SameExtension(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt) {
    if (defaultExt.empty() || !ExtensionOf(path).empty()) {
        return path;
    }
    return path + (path.ends_with('.') ? "" : ".") + defaultExt;
}

std::vector<std::string> FilterExtensions(const std::string& filter) {
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = filter.find('|', start);  // end of the description
        if (bar == std::string::npos || bar == start) {
            break;
        }
        const std::size_t end = filter.find('|', bar + 1);
        const std::string patterns = filter.substr(bar + 1, end - bar - 1);
        const std::string first = patterns.substr(0, patterns.find(';'));
        const std::string extension = ExtensionOf(first);
        extensions.push_back(extension == "*" ? std::string() : extension);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return extensions;
}

std::string FileDialogChoice(const FileDialogRequest& request, const FileDialogAnswer& chosen) {
    std::error_code ignored;
    if (request.bOpenFileDialog && std::filesystem::exists(chosen.path, ignored)) {
        return chosen.path;
    }
    const std::vector<std::string> extensions = FilterExtensions(request.filter);
    const bool known =
        chosen.filter >= 0 && static_cast<std::size_t>(chosen.filter) < extensions.size();
    const std::string chosenExtension =
        known ? extensions[static_cast<std::size_t>(chosen.filter)] : "";
    if (request.extensionOfChosenFilter) {
        return WithDefaultExtension(chosen.path,
                                    chosenExtension.empty() ? request.defaultExt : chosenExtension);
    }
    if (!request.extensionFromFilter) {
        return WithDefaultExtension(chosen.path, request.defaultExt);
    }
    const std::string typed = ExtensionOf(chosen.path);
    for (const std::string& extension : extensions) {
        if (!extension.empty() && SameExtension(typed, extension)) {
            return chosen.path;
        }
    }
    if (chosenExtension.empty()) {
        return chosen.path;
    }
    return chosen.path + (chosen.path.ends_with('.') ? "" : ".") + chosenExtension;
}
