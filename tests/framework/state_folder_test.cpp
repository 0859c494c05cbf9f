// The user's state folder: which variable wins, and the private folders made
// under it.

#include "framework/state_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

// Tests the choice of the state folder separately from the making of folders. StateFolderFrom gets
// both variables as arguments, so the cases run from a table without touching the environment, and
// a null pointer stands for an unset variable. CreatePrivateFolder works on real folders inside a
// TempDir and reports through a string, empty on success and a message otherwise.
TEST(StateFolder, AnAbsoluteXdgStateHomeElseHomesLocalState) {
    struct Case {
        const char* xdgStateHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/state", "/home/ann", "/data/state"},
        {nullptr, "/home/ann", "/home/ann/.local/state"},
        {"", "/home/ann", "/home/ann/.local/state"},                 // empty: ignored
        {"relative/state", "/home/ann/", "/home/ann/.local/state"},  // relative: ignored
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so unset values are replaced for
        // the trace.
        SCOPED_TRACE(std::string(c.xdgStateHome ? c.xdgStateHome : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(StateFolderFrom(c.xdgStateHome, c.home), c.expected);
    }
}

TEST(StateFolder, CreatesMissingFoldersPrivateAndLeavesExistingOnes) {
    TempDir dir;
    // A mode other than 0700 on the existing parent makes any change to it show up below.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string deep = dir / "a/b/c";
    ASSERT_EQ(CreatePrivateFolder(deep), "");
    for (const std::string& folder : {dir / "a", dir / "a/b", deep}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    struct stat top {};
    ASSERT_EQ(::stat(dir.Path().c_str(), &top), 0);
    EXPECT_EQ(top.st_mode & 0777, 0755u);
    EXPECT_EQ(CreatePrivateFolder(deep), "");

    // The temporary stream is closed at the end of this statement, so the file exists for the next
    // calls, first as a parent and then as the target itself.
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(CreatePrivateFolder(dir / "file/sub"),
              "Cannot create folder " + (dir / "file/sub") + ": Not a directory.");
    EXPECT_EQ(CreatePrivateFolder(dir / "file"),
              "Cannot create folder " + (dir / "file") + ": Not a directory.");
}

}  // namespace
