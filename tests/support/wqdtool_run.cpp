#include "tests/support/wqdtool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

WqdtoolResult RunWqdtool(const std::string& arguments, const std::string& folder) {
    const std::string out = folder + "/wqdtool.out";
    const std::string err = folder + "/wqdtool.err";
    const std::string command = "XDG_CONFIG_HOME='" + folder + "/config' '" WQDTOOL_PATH "' " +
                                arguments + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}
