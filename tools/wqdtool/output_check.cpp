#include "tools/wqdtool/output_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "framework/file.h"
#include "framework/file_steps.h"

namespace wqdtool {

std::string CheckOutputWritable(const std::string& path) {
    if (path.empty()) {
        return FileErrorText("save", path, ENOENT);
    }
    // The save follows a symbolic link to its file and writes beside that.
    std::error_code ignored;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ignored);
    const std::filesystem::path file = target.empty() ? std::filesystem::path(path) : target;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        return FileErrorText("save", path, kNotRegularFile);
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (CanCreateFileIn(folder.string())) {
        return exists && ::access(file.c_str(), W_OK) != 0 ? FileErrorText("save", path, errno)
                                                           : std::string();
    }
    const int error = errno;
    // A writable file in a folder that is not is written in place.
    if (exists && ::access(file.c_str(), W_OK) == 0) {
        return {};
    }
    return FileErrorText("save", path, error);
}

}  // namespace wqdtool
