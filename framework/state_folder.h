#pragma once
// The user's state folder, where a program keeps what should outlast a run
// but is no document of the user's (recovery files): $XDG_STATE_HOME, or
// ~/.local/state when that is unset, empty or relative (a relative value is
// to be ignored, as the base directory rules say).

#include <string>

// The state folder for the given values of XDG_STATE_HOME and HOME (either
// may be null); "" when neither gives an absolute folder.
std::string StateFolderFrom(const char* xdgStateHome, const char* home);

// The state folder of this process's environment (HOME falls back to the
// user's entry in the password database).
std::string UserStateFolder();

// Creates path and every missing folder above it with mode 0700, so that
// only the user may look into them; folders that exist are left as they are.
// "" on success, else the message naming the folder and the cause.
std::string CreatePrivateFolder(const std::string& path);
