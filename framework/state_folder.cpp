/*
 * Works out the user's state folder and creates private folders. UserStateFolder gathers the
 * environment's values and leaves the choice to StateFolderFrom, which touches neither environment
 * nor disk. An empty string means "no folder" from these two, but success from
 * CreatePrivateFolder.
 */
#include "framework/state_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string FolderErrorText(const std::string& folder, int error) {
    return "Cannot create folder " + folder + ": " + std::strerror(error) + ".";
}

// The result points into storage that a later password lookup may overwrite, so it must be copied
// soon, as StateFolderFrom does.
const char* PasswordHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_dir : nullptr;
}

}  // namespace

std::string StateFolderFrom(const char* xdgStateHome, const char* home) {
    if (IsAbsolute(xdgStateHome)) {
        return xdgStateHome;
    }
    if (IsAbsolute(home)) {
        std::string folder = home;
        // A home of "/" thus gives "/.local/state", without a doubled slash.
        if (folder.back() != '/') {
            folder += '/';
        }
        return folder + ".local/state";
    }
    return {};
}

std::string UserStateFolder() {
    const char* home = std::getenv("HOME");
    return StateFolderFrom(std::getenv("XDG_STATE_HOME"), IsAbsolute(home) ? home : PasswordHome());
}

std::string CreatePrivateFolder(const std::string& path) {
    if (!IsAbsolute(path.c_str())) {
        return FolderErrorText(path, ENOENT);
    }
    // Each folder from the top down; one that exists already is passed over.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        // For "/a/b" the prefixes are "/a" and then, with slash at npos, the whole path. Prefixes
        // ending in a slash, from doubled or trailing ones, are skipped.
        const std::string folder = path.substr(0, slash);
        if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), 0700) != 0 &&
            errno != EEXIST) {
            return FolderErrorText(folder, errno);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // EEXIST is also reported for a plain file of that name, so the end result is checked here.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return FolderErrorText(path, errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return FolderErrorText(path, ENOTDIR);
    }
    return {};
}
