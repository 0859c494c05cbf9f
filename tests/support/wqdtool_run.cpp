#include "tests/support/wqdtool_run.h"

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

}  // namespace

WqdtoolResult RunCommand(const std::string& commandLine, const std::filesystem::path& folder,
                         const std::string& stdoutPath) {
    const std::filesystem::path out =
        stdoutPath.empty() ? folder / "wqdtool.out" : std::filesystem::path(stdoutPath);
    const std::filesystem::path err = folder / "wqdtool.err";
    const std::string command =
        "cd " + Quoted(folder) + " && " + commandLine + " >" + Quoted(out) + " 2>" + Quoted(err);
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, stdoutPath.empty() ? ReadText(out) : "",
            ReadText(err)};
}

WqdtoolResult RunWqdtool(const std::string& arguments, const std::filesystem::path& folder,
                         const std::string& environment, const std::string& stdoutPath) {
    return RunCommand(environment + " XDG_CONFIG_HOME=" + Quoted(folder / "config") +
                          " timeout 60 '" WQDTOOL_PATH "' " + arguments,
                      folder, stdoutPath);
}
