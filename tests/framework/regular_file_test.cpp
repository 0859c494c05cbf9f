// Files read whole only when they are regular files of bounded size: a
// folder, a FIFO, a device or an endless file behind a link is refused
// without waiting on it, and a link at the name is refused when asked.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/regular_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
    const char* name;
    LinkAtName links;
    const char* problem;  // "" when the file is read
};

TEST(RegularFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
    TempDir dir;
    std::ofstream(dir / "plan") << "0123456789";
    std::ofstream(dir / "long") << "0123456789!";
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "plan", dir / "link");
    const Entry entries[] = {
        {"plan", LinkAtName::Refuse, ""},
        {"link", LinkAtName::Follow, ""},
        {"link", LinkAtName::Refuse, "it is a symbolic link"},
        {"zero", LinkAtName::Follow, "it is not a regular file"},
        {"folder", LinkAtName::Follow, "it is not a regular file"},
        {"fifo", LinkAtName::Follow, "it is not a regular file"},
        {"long", LinkAtName::Follow, "it is larger than 10 bytes"},
        {"missing", LinkAtName::Follow, "No such file or directory"},
    };
    for (const Entry& entry : entries) {
        const RegularFileText text = ReadRegularFile(AT_FDCWD, dir / entry.name, 10, entry.links);
        EXPECT_EQ(text.problem, entry.problem) << entry.name;
        EXPECT_EQ(text.bytes.has_value(), !*entry.problem) << entry.name;
        if (text.bytes) {
            EXPECT_EQ(*text.bytes, "0123456789");
        }
    }
    EXPECT_EQ(SizeLimitText(16 * 1024 * 1024), "16 MiB");
}

}  // namespace
