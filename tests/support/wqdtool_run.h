#pragma once
// Runs the built wqdtool as a separate process and keeps what it printed.

#include <string>

struct WqdtoolResult {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `wqdtool ARGUMENTS` (shell words) with folder as its configuration
// folder, never the user's; folder must exist and also holds its output.
WqdtoolResult RunWqdtool(const std::string& arguments, const std::string& folder);
