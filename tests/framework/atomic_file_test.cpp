// Replacing a file's content: the old or the new content, never a mixture,
// whatever step of the save fails; links, odd files, ownership and leftovers.

#include "framework/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/support/child_process.h"
#include "tests/support/kill_points.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;
namespace fs = std::filesystem;

// Checks ReplaceFileAtomically by what it leaves on disk: it returns an empty string on success
// and a message naming the path otherwise. Faults injected at a chosen step, and kills at each
// step, show whether the old content survives an interrupted save. Ordinary files are replaced by
// renaming a temporary file, while hard-linked files and files in a folder that takes no new
// entries are written in place. Tests about permissions go through AsOrdinaryUser, since root
// would pass every check.
std::string ReadText(const std::string& path) {
    Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// The names in a folder other than the given ones (temporary files left behind).
std::vector<std::string> OtherNames(const fs::path& folder, std::vector<std::string> known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            others.push_back(name);
        }
    }
    return others;
}

// Uses lstat, so a symbolic link is described itself and not the file it leads to. After a failure
// the zeroed structure is returned and the test goes on.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Runs work as an ordinary user when the tests run as root (whom no
// permission stops), in a child process; its result comes back as text.
std::string AsOrdinaryUser(const fs::path& folder, const std::function<std::string()>& work) {
    if (::geteuid() != 0) {
        return work();
    }
    constexpr uid_t kNobody = 65534;
    // The iterator does not yield the folder itself, which therefore gets its own call after the
    // loop. lchown changes a link and not its target, which may lie outside the folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    (void)::chown(folder.c_str(), kNobody, kNobody);
    auto result = testsupport::RunInChild(std::chrono::seconds(30), [&] {
        // The group has to change first: once the user ID is dropped, the process has no right
        // left to change its group. Neither change can be undone, which is why a child does it.
        return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
                   ? work()
                   : std::string("cannot become an ordinary user");
    });
    // A child without a result gives a text that no expectation matches, so the test fails instead
    // of passing on an empty string.
    return result.value_or("no answer");
}

class AtomicFile : public ::testing::Test {
protected:
    // Chunks of 4 cut the 36 characters of newText into nine writes, so a fault can strike in the
    // middle of the content.
    void SetUp() override { SetFileWriteChunkForTesting(4); }
    // Faults and chunk size live outside the fixture and would otherwise carry over into the next
    // test.
    void TearDown() override {
        ClearFileFaultsForTesting();
        SetFileWriteChunkForTesting(0);
    }

    TempDir dir;
    const std::string oldText = "the old content, which must survive";
    const std::string newText = "the new content: several chunks long";
};

TEST_F(AtomicFile, CreatesAndReplacesKeepingModeAndGroup) {
    std::string path = dir / "a.wqs";
    EXPECT_EQ(ReplaceFileAtomically(path, oldText), "");
    EXPECT_EQ(ReadText(path), oldText);
    // The mask can only be read by setting one, so the second call puts the old value back at
    // once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets the usual default mode: with a mask of 022, 0666 becomes 0644.
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0666 & ~mask);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // For group 0 another group is chosen, so that a kept group differs from the one a new file
    // would get. Others may only hand a file to a group they belong to, so they use their own.
    const gid_t group = ::getegid() == 0 ? 100 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
    EXPECT_EQ(ReplaceFileAtomically(path, newText), "");
    EXPECT_EQ(ReadText(path), newText);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(path).st_gid, group);
    EXPECT_TRUE(OtherNames(dir.Path(), {"a.wqs"}).empty());
}

TEST_F(AtomicFile, EveryInterruptedStepLeavesTheOldFileAndNoTemporary) {
    std::string path = dir / "doc.wqd";
    // How often each step runs in a whole save.
    WriteText(path, oldText);
    ClearFileFaultsForTesting();
    // A save without faults counts how often each step runs; the loops below then let each of
    // these runs fail once.
    ASSERT_EQ(ReplaceFileAtomically(path, newText), "");
    std::vector<std::pair<FileStep, int>> steps;
    for (FileStep step :
         {FileStep::CreateTemporary, FileStep::Write, FileStep::Sync, FileStep::Rename}) {
        steps.emplace_back(step, FileStepCountForTesting(step));
    }
    // Index 1 is FileStep::Write, by its place in the list above; the two have to be changed
    // together.
    ASSERT_GT(steps[1].second, 5);  // the content takes several writes

    for (const auto& [step, count] : steps) {
        for (int nth = 1; nth <= count; ++nth) {
            WriteText(path, oldText);
            // The occurrence is counted from the injection on, not from the start of the test, so
            // earlier saves do not shift it.
            InjectFileFaultForTesting(step, nth, EIO);
            EXPECT_EQ(ReplaceFileAtomically(path, newText),
                      "Cannot save file " + path + ": Input/output error.")
                << "step " << static_cast<int>(step) << " #" << nth;
            EXPECT_EQ(ReadText(path), oldText);
            EXPECT_TRUE(OtherNames(dir.Path(), {"doc.wqd"}).empty());
        }
    }
}

TEST_F(AtomicFile, FullDiskSaysSoAndKeepsTheOldFile) {
    std::string path = dir / "s.wqs";
    WriteText(path, oldText);
    // Two chunks are already in the temporary file when the third write fails, so a partly written
    // temporary has to be removed.
    InjectFileFaultForTesting(FileStep::Write, 3, ENOSPC);
    EXPECT_EQ(ReplaceFileAtomically(path, newText),
              "Cannot save file " + path + ": No space left on device.");
    EXPECT_EQ(ReadText(path), oldText);
    EXPECT_TRUE(OtherNames(dir.Path(), {"s.wqs"}).empty());
}

// Once the rename is done the new content is in place, so a failed sync of the folder is not
// reported as a failed save.
TEST_F(AtomicFile, FailedFolderSyncAfterTheRenameKeepsTheNewFile) {
    std::string path = dir / "d.wqd";
    WriteText(path, oldText);
    InjectFileFaultForTesting(FileStep::SyncFolder, 1, EIO);
    EXPECT_EQ(ReplaceFileAtomically(path, newText), "");
    EXPECT_EQ(ReadText(path), newText);
}

TEST_F(AtomicFile, SymbolicLinksStayAndTheirFilesGetTheContent) {
    fs::create_directory(dir / "real");
    std::string target = dir / "real/data.wqd";
    WriteText(target, oldText);
    fs::create_symlink("real/data.wqd", dir / "link.wqd");  // relative to the link's folder
    fs::create_symlink(dir / "link.wqd", dir / "chain.wqd");
    EXPECT_EQ(ReplaceFileAtomically(dir / "chain.wqd", newText), "");
    EXPECT_TRUE(fs::is_symlink(dir / "chain.wqd"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wqd"));
    EXPECT_EQ(ReadText(target), newText);

    // The link's target does not exist yet but its folder does, so the save creates the file there
    // and leaves the link alone.
    fs::create_symlink("real/new.wqd", dir / "dangling.wqd");
    EXPECT_EQ(ReplaceFileAtomically(dir / "dangling.wqd", newText), "");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.wqd"));
    EXPECT_EQ(ReadText(dir / "real/new.wqd"), newText);

    fs::create_symlink("loop.wqd", dir / "loop.wqd");
    EXPECT_EQ(ReplaceFileAtomically(dir / "loop.wqd", newText),
              "Cannot save file " + (dir / "loop.wqd") + ": Too many levels of symbolic links.");
}

TEST_F(AtomicFile, RefusesWhatIsNotARegularFile) {
    std::string fifo = dir / "fifo.wqd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.wqd");
    // The link is followed before the kind of file is checked, so this path is refused as the
    // device it leads to.
    fs::create_symlink("/dev/null", dir / "device.wqd");
    for (const std::string& path : {fifo, dir / "folder.wqd", dir / "device.wqd"}) {
        EXPECT_EQ(ReplaceFileAtomically(path, newText),
                  "Cannot save file " + path + ": not a regular file.");
    }
    // A rename over the path would have turned the pipe into a regular file, so its kind is
    // checked as well as the message.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.wqd"));
}

TEST_F(AtomicFile, HardLinkedFileIsWrittenInPlaceForEveryName) {
    std::string path = dir / "a.wqd";
    WriteText(path, oldText + oldText);
    fs::create_hard_link(path, dir / "b.wqd");
    // A rename would give this name a new inode and leave the other name with the old content. The
    // same inode and a link count of 2 show that the file was written in place.
    ino_t inode = StatOf(path).st_ino;
    EXPECT_EQ(ReplaceFileAtomically(path, newText), "");
    EXPECT_EQ(ReadText(dir / "b.wqd"), newText);  // shorter than before: cut to length
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_nlink, 2u);

    // A failed write in place (one write of the whole content) puts the old
    // bytes back.
    InjectFileFaultForTesting(FileStep::Write, 1, ENOSPC);
    EXPECT_EQ(ReplaceFileAtomically(path, oldText),
              "Cannot save file " + path + ": No space left on device.");
    EXPECT_EQ(ReadText(dir / "b.wqd"), newText);
    // At the sync the new bytes are already in the file, so here the old ones have to be written
    // back over a complete new content.
    InjectFileFaultForTesting(FileStep::Sync, 1, EIO);
    EXPECT_NE(ReplaceFileAtomically(path, oldText), "");
    EXPECT_EQ(ReadText(dir / "b.wqd"), newText);
}

// What a save leaves when the process is killed at each of its steps, in
// place (a hard-linked file) and by renaming: for content whose end is
// stated, the old content or the new one followed by nothing but zeros; for
// text, the old content, nothing, or the new content. Never the new content
// followed by the old tail, nor part of the new content over the old.
TEST_F(AtomicFile, AKillAtAnyStepLeavesTheOldOrTheNewContentNeverAMixture) {
    const std::string longOld = oldText + oldText;  // longer than the new content
    struct Case {
        const char* what;
        ContentEnd end;
        bool hardLinked;
        std::vector<std::string> allowed;
    };
    // 70 old characters less 36 new ones leave 34 zeros, the padding that covers the old tail
    // until the file is cut.
    const std::string zeros(longOld.size() - newText.size(), '\0');
    const Case cases[] = {
        {"record in place", ContentEnd::Stated, true, {longOld, newText + zeros, newText}},
        {"text in place", ContentEnd::EndOfFile, true, {longOld, "", newText}},
        {"record renamed", ContentEnd::Stated, false, {longOld, newText}},
        {"text renamed", ContentEnd::EndOfFile, false, {longOld, newText}},
    };
    const FileStep steps[] = {FileStep::CreateTemporary, FileStep::Write,  FileStep::Sync,
                              FileStep::Truncate,        FileStep::Rename, FileStep::SyncFolder};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "f.wqd";
        testsupport::KillAtEveryStep(
            {std::begin(steps), std::end(steps)},
            [&] {
                // The link of the previous round has to go first, as making it again would fail on
                // an existing name.
                fs::remove(dir / "link.wqd");
                WriteText(path, longOld);
                if (c.hardLinked) {
                    fs::create_hard_link(path, dir / "link.wqd");
                }
            },
            [&] { ReplaceFileAtomically(path, newText, c.end); },
            [&] {
                const std::string left = ReadText(path);
                EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), left), c.allowed.end())
                    << "left " << left.size() << " bytes: " << left;
            });
    }
}

TEST_F(AtomicFile, WritableFileInAFolderThatIsNotIsWrittenInPlace) {
    fs::create_directory(dir / "locked");
    std::string path = dir / "locked/a.wqd";
    WriteText(path, oldText);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // The folder is locked inside the work, after the files have been handed to the ordinary user,
    // who must own the folder to change its mode. No temporary file can be made there, yet the
    // existing file is writable.
    std::string result = AsOrdinaryUser(dir.Path(), [&] {
        ::chmod((dir / "locked").c_str(), 0555);
        std::string first = ReplaceFileAtomically(path, newText);
        std::string written = ReadText(path);
        // A file that does not exist has nothing to be written in place, so the locked folder
        // makes this save fail.
        std::string refused = ReplaceFileAtomically(dir / "locked/new.wqd", newText);
        return first + "|" + written + "|" + refused;
    });
    // The text starts with the bar because the first save succeeded and returned an empty message.
    EXPECT_EQ(result, "|" + newText + "|Cannot save file " + (dir / "locked/new.wqd") +
                          ": Permission denied.");
    ::chmod((dir / "locked").c_str(), 0755);
}

TEST_F(AtomicFile, ReadOnlyFileIsNotReplaced) {
    std::string path = dir / "ro.wqd";
    WriteText(path, oldText);
    // The folder stays writable, so a rename alone would succeed; the refusal has to come from the
    // mode of the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string result =
        AsOrdinaryUser(dir.Path(), [&] { return ReplaceFileAtomically(path, newText); });
    EXPECT_EQ(result, "Cannot save file " + path + ": Permission denied.");
    EXPECT_EQ(ReadText(path), oldText);
}

TEST_F(AtomicFile, LeftoversOfKilledSavesOlderThanAMinuteAreRemoved) {
    // A leftover is known by its form: a dot, the file's name, two numbers joined by a hyphen, and
    // .tmp. The third name has no numbers and so is not taken for one, however old it is.
    const std::string stale = ".a.wqd.4242-1.tmp";
    const std::string fresh = ".b.wqd.4243-7.tmp";
    const std::string foreign = ".notes.tmp";
    for (const std::string& name : {stale, fresh, foreign}) {
        WriteText(dir / name, "left over");
    }
    // 120 seconds is past the limit of a minute. The second name keeps its present time, as the
    // temporary of a save still running would have.
    const timespec twoMinutesAgo[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    for (const std::string& name : {stale, foreign}) {
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), twoMinutesAgo, 0), 0);
    }
    // Saving one file clears leftovers of others in the same folder: the stale one belongs to
    // a.wqd, not to c.wqd.
    EXPECT_EQ(ReplaceFileAtomically(dir / "c.wqd", newText), "");
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / fresh));
    EXPECT_TRUE(fs::exists(dir / foreign));
}

}  // namespace
