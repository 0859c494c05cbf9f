#pragma once
// wqdtool run as the built program through the shell, in the given folder and
// with a configuration folder of the test's own (`config` in that folder,
// never the user's). Its standard output and error are kept in that folder
// and handed back. A run that hangs is stopped after a minute (status 124).
// The tool's path comes from the build.

#include <sys/types.h>

#include <filesystem>
#include <string>

struct WqdtoolResult {
    int status;  // the exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// arguments go to the shell as they are: quote paths with '...'.
// environment: NAME=value pairs put before the command, or empty.
// stdoutPath: where standard output goes instead (e.g. /dev/full), or empty.
WqdtoolResult RunWqdtool(const std::string& arguments, const std::filesystem::path& folder,
                         const std::string& environment = "", const std::string& stdoutPath = "");

// Any command line run the same way in folder (a checking program such as
// pdfinfo), without the time limit and the configuration folder.
WqdtoolResult RunCommand(const std::string& commandLine, const std::filesystem::path& folder,
                         const std::string& stdoutPath = "");

// wqdtool started the same way (environment, configuration folder, standard
// output and error into the folder's wqdtool.out and wqdtool.err) without
// waiting for it: its process id, which the caller signals and waits for
// (waitpid); -1 when it could not start.
pid_t StartWqdtool(const std::string& arguments, const std::filesystem::path& folder,
                   const std::string& environment = "");
