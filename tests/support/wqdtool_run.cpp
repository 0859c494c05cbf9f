#include "tests/support/wqdtool_run.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The command line of wqdtool with its environment and the test's own
// configuration folder, for env.
std::string WqdtoolCommandLine(const std::string& arguments, const std::filesystem::path& folder,
                               const std::string& environment) {
    return environment + " XDG_CONFIG_HOME=" + Quoted(folder / "config") + " '" WQDTOOL_PATH "' " +
           arguments;
}

// The shell line that runs commandLine in folder with its standard output to
// out and its standard error to folder's wqdtool.err.
std::string InFolder(const std::filesystem::path& folder, const std::string& commandLine,
                     const std::filesystem::path& out) {
    return "cd " + Quoted(folder) + " && " + commandLine + " >" + Quoted(out) + " 2>" +
           Quoted(folder / "wqdtool.err");
}

}  // namespace

WqdtoolResult RunCommand(const std::string& commandLine, const std::filesystem::path& folder,
                         const std::string& stdoutPath) {
    const std::filesystem::path out =
        stdoutPath.empty() ? folder / "wqdtool.out" : std::filesystem::path(stdoutPath);
    const int raw = std::system(InFolder(folder, commandLine, out).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, stdoutPath.empty() ? ReadText(out) : "",
            ReadText(folder / "wqdtool.err")};
}

WqdtoolResult RunWqdtool(const std::string& arguments, const std::filesystem::path& folder,
                         const std::string& environment, const std::string& stdoutPath) {
    return RunCommand("timeout 60 env " + WqdtoolCommandLine(arguments, folder, environment),
                      folder, stdoutPath);
}

pid_t StartWqdtool(const std::string& arguments, const std::filesystem::path& folder,
                   const std::string& environment) {
    // The shell replaces itself with wqdtool, so that the child is wqdtool.
    const std::string command =
        InFolder(folder, "exec env " + WqdtoolCommandLine(arguments, folder, environment),
                 folder / "wqdtool.out");
    std::string shell = "sh";
    std::string option = "-c";
    char* argv[] = {shell.data(), option.data(), const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    return ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}
