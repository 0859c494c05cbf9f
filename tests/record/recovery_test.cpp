// Recovery files: written after an average with the bytes of a saved
// document, removed when the document is saved or closed, found again after
// a program ended without removing them, and the start-up offer to restore
// them (one alone with Yes and No, several in one dialog, files that cannot
// be read), and what keeps them safe from others who might write there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/dialog.h"
#include "framework/dialog_template.h"
#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/record_ids.h"
#include "record/recovery_offer.h"
#include "record/recovery_offer_dlg.h"
#include "record/recovery_store.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;
namespace fs = std::filesystem;

// A document part way through a run of ten averages.
void FillMeasured(CWQDDoc& doc, int done) {
    // This has to come first, because it sets a number of averages of its own that the next line
    // replaces with ten.
    FillSettings(doc);
    doc.m_nAverages = 10;
    doc.m_nAveragesDone = done;
    doc.m_nPoints = 3;
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dTime[i] = 10.0 * (i + 1);
        doc.m_dAverage[i] = 0.5 + i;
        for (int k = 0; k < done; ++k) {
            // Each curve is shifted by 0.01 so that a mix-up of curves shows. With done at 7,
            // m_dCurve[6][2] is 0.5 + 2 + 0.06 = 2.56. The averages above are simply distinct
            // values, not the mean of the curves.
            doc.m_dCurve[k][i] = 0.5 + i + 0.01 * k;
        }
    }
}

// Gives the permission bits alone, without the file type, so a result can be compared with an
// octal mode such as 0600. A path that cannot be read fails the test that asked.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecoveryStore, FolderIsTheStateFoldersUnlessItIsRelative) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // The text is copied because the setenv calls below may invalidate the pointer getenv gave.
    const std::string saved = savedState ? savedState : "";
    ::setenv("XDG_STATE_HOME", "/data/state", 1);
    EXPECT_EQ(DefaultRecoveryFolder(), "/data/state/WQD/recovery");
    ::setenv("XDG_STATE_HOME", "state", 1);
    ::setenv("HOME", "/home/ann", 1);
    // A relative XDG_STATE_HOME is passed over as if it were not set, and the folder is built from
    // HOME instead.
    EXPECT_EQ(DefaultRecoveryFolder(), "/home/ann/.local/state/WQD/recovery");
    // A variable that was not set is removed again rather than left empty, since the two are
    // different states for later tests in this process.
    if (savedState) {
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

TEST(RecoveryStore, NamesItsFilesByProcessTimeAndARandomSuffix) {
    const std::time_t time = 1797417660;  // 2026-12-16 10:41:00 UTC
    // The name holds the process id, the time in UTC as fourteen digits and the random number as
    // sixteen lower-case hexadecimal digits, with leading zeros kept. The fixed widths are what
    // lets the owner be read back strictly.
    EXPECT_EQ(RecoveryFileName(4242, time, 0x0123456789abcdefULL),
              "unsaved-4242-20261216104100-0123456789abcdef.wqd");
    EXPECT_EQ(RecoveryFileOwner("unsaved-4242-20261216104100-0123456789abcdef.wqd"), 4242);
    // The names earlier versions gave their files.
    EXPECT_EQ(RecoveryFileOwner("unsaved-4242-7-20261216104100.wqd"), 4242);
    // Each name breaks the pattern in some way: a further ending, upper-case or too few
    // hexadecimal digits, a letter beyond f, a time of thirteen digits, a part missing or added,
    // or a process id that is empty, zero, signed, not a number or too large. A name taken by
    // mistake would make a foreign file count as a leftover.
    for (const char* other :
         {"unsaved-4242-20261216104100-0123456789abcdef.wqd.bad",
          "unsaved-4242-20261216104100-0123456789ABCDEF.wqd",
          "unsaved-4242-20261216104100-0123456789abcde.wqd",
          "unsaved-4242-20261216104100-0123456789abcdeg.wqd",
          "unsaved-4242-2026121610410-0123456789abcdef.wqd", "unsaved-4242-7-2026121610410.wqd",
          "unsaved-4242-20261216104100.wqd", "unsaved-x-7-20261216104100.wqd",
          "unsaved-0-7-20261216104100.wqd", "unsaved--7-20261216104100.wqd", "unsaved-4242.lock",
          ".unsaved-4242-7-20261216104100.wqd.4242-1.tmp", "run.wqd",
          "unsaved-+42-7-20261216104100.wqd", "unsaved-4242-7-20261216104100-1.wqd",
          "unsaved-99999999999999999999-7-20261216104100.wqd"}) {
        EXPECT_FALSE(RecoveryFileOwner(other)) << other;
    }
}

TEST(RecoveryStore, WritesTheSavedBytesPrivatelyAndRemovesThemOnDiscard) {
    HeadlessHost host;
    TempDir dir;
    // None of these three folders exists yet, so the store has to create them all, the parents
    // included.
    const std::string folder = dir / "state/WQD/recovery";
    CRecoveryStore store(folder);
    CWQDDoc first;
    CWQDDoc second;
    FillMeasured(first, 1);
    FillMeasured(second, 2);
    // A document has no recovery path until its first write.
    EXPECT_EQ(store.PathOf(first), "");

    store.Write(first);
    store.Write(second);
    // The files are written on the store's own thread. Flush waits for it, so the checks on the
    // disk below must come after it.
    store.Flush();
    const std::string path = store.PathOf(first);
    ASSERT_NE(path, "");
    EXPECT_NE(store.PathOf(second), path);
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    EXPECT_EQ(RecoveryFileOwner(fs::path(path).filename().string()), ::getpid());
    EXPECT_EQ(ModeOf(path), 0600u);
    // The parents the store creates are as private as the recovery folder itself.
    EXPECT_EQ(ModeOf(dir / "state"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);

    // The next average rewrites the same file; it holds what Save writes.
    FillMeasured(first, 2);
    store.Write(first);
    store.Flush();
    EXPECT_EQ(store.PathOf(first), path);
    ASSERT_TRUE(first.OnSaveDocument(dir / "saved.wqd"));
    // Saving straight through the document does not touch the recovery file: it is still there to
    // compare with, and goes only with the Discard below.
    EXPECT_EQ(ReadBytes(path), ReadBytes(dir / "saved.wqd"));

    store.Discard(first);
    store.Flush();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(store.PathOf(first), "");
    // Discarding one document must leave the file of another alone.
    EXPECT_TRUE(fs::exists(store.PathOf(second)));
    store.Discard(first);  // nothing left to discard
    store.Discard(second);
    store.Flush();
    // Only the lock of this process stays while the store lives.
    EXPECT_EQ(NamesIn(folder),
              std::vector<std::string>{"unsaved-" + std::to_string(::getpid()) + ".lock"});
    // None of this may bring up a message box, including the second Discard of the same document.
    EXPECT_TRUE(host.Messages().empty());
}

// The problems a store reports through its handler.
struct Problems {
    std::vector<std::string> causes;
    void Watch(CRecoveryStore& store) {
        // The handler keeps a pointer to this object, so the object must stay in place while the
        // store may still report.
        store.SetProblemHandler([this](const std::string& cause) { causes.push_back(cause); });
    }
};

TEST(RecoveryStore, AFolderThatCannotBeUsedIsReportedOnceAndRecoveryIsOff) {
    HeadlessHost host;
    TempDir dir;
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(dir / "state") << "a file where the folder should be";
    fs::create_directory(dir / "real");
    // The target is an ordinary empty folder, so the link itself is the only ground for refusing
    // it.
    fs::create_symlink(dir / "real", dir / "link");
    fs::create_directories(dir / "open");
    fs::create_directories(dir / "group");
    fs::create_directories(dir / "foreign");
    // The mode is set in a separate step because the one a folder is created with depends on the
    // process's umask.
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "group").c_str(), 0770), 0);
    struct Case {
        std::string folder;
        std::string cause;
    };
    // Each row pairs a folder with the exact sentence expected for it. In the first, creating WQD
    // beneath a regular file fails with "Not a directory", and the cause names the folder at which
    // creation stopped rather than the full path asked for.
    std::vector<Case> cases = {
        {dir / "state/WQD/recovery",
         "Cannot create folder " + (dir / "state/WQD") + ": Not a directory."},
        {"", "There is no folder for them: neither XDG_STATE_HOME nor HOME names one."},
        {dir / "link", "The folder " + (dir / "link") + " is a symbolic link."},
        {dir / "open",
         "The folder " + (dir / "open") + " may be written by other users than its owner."},
        {dir / "group",
         "The folder " + (dir / "group") + " may be written by other users than its owner."},
    };
    if (::geteuid() == 0) {  // only root can give a folder away
        EXPECT_EQ(::chown((dir / "foreign").c_str(), 65534, 65534), 0);
        cases.push_back(
            {dir / "foreign", "The folder " + (dir / "foreign") + " is owned by another user."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CRecoveryStore store(c.folder);
        Problems problems;
        problems.Watch(store);
        CWQDDoc doc;
        store.Write(doc);
        // The second write must stay quiet: the cause is expected only once below.
        store.Write(doc);
        store.Flush();
        EXPECT_EQ(store.PathOf(doc), "");
        EXPECT_TRUE(store.Leftovers().empty());
        // No posted work has been run at this point, so a folder that cannot be used is reported
        // during the calls themselves. A failed write in the next test reaches the handler only
        // through the user interface queue.
        EXPECT_EQ(problems.causes, std::vector<std::string>{c.cause});
    }
    // A refused folder must be left without even a lock file. The entry "real" shows that nothing
    // was written through the link either. Without root, "foreign" was never tried and is empty
    // anyway.
    for (const char* folder : {"real", "open", "group", "foreign"}) {
        EXPECT_TRUE(fs::is_empty(dir / folder)) << folder;
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST(RecoveryStore, AFailedWriteIsReportedOnceOnTheUserInterfaceThread) {
    HeadlessHost host;
    TempDir dir;
    CRecoveryStore store(dir / "recovery");
    Problems problems;
    problems.Watch(store);
    CWQDDoc doc;
    // What the writer's thread handed over before now has run once this has.
    auto processPosted = [&host] {
        bool reached = false;
        // This marker joins the queue behind whatever the writer's thread has already posted, so
        // once it has run, the earlier calls have run too.
        host.PostToUserInterface([&reached] { reached = true; });
        host.ProcessUntil([&reached] { return reached; });
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Makes a write step fail as it would on a full disk. The fault is cleared after Flush,
        // when the writer's thread has already met it.
        InjectFileFaultForTesting(FileStep::Write, 1, ENOSPC);
        store.Write(doc);
        store.Flush();
        ClearFileFaultsForTesting();
        // The handler runs on this thread, not on the writer's.
        EXPECT_EQ(problems.causes.size(), std::size_t(attempt));
        processPosted();
    }
    // The document keeps the path chosen for it although its file could not be written, so the
    // message can name it.
    EXPECT_EQ(problems.causes, std::vector<std::string>{"Cannot save file " + store.PathOf(doc) +
                                                        ": No space left on device."});
    // Later writes are still tried.
    store.Write(doc);
    store.Flush();
    EXPECT_TRUE(fs::is_regular_file(store.PathOf(doc)));
}

// Someone who could write into the folder (nobody but the user may) puts a
// link at the name the document's next write goes to: the write replaces
// the link and never writes through it.
TEST(RecoveryStore, APlantedLinkAtTheNextNameIsNotWrittenThrough) {
    HeadlessHost host;
    TempDir dir;
    CRecoveryStore store(dir / "recovery");
    CWQDDoc doc;
    FillMeasured(doc, 1);
    store.Write(doc);
    store.Flush();
    const std::string path = store.PathOf(doc);
    const Bytes victim{'m', 'i', 'n', 'e'};
    WriteBytes(dir / "victim", victim);
    // The file must go first, since a link cannot be created at a name that is taken.
    fs::remove(path);
    fs::create_symlink(dir / "victim", path);

    FillMeasured(doc, 2);
    store.Write(doc);
    store.Flush();
    EXPECT_EQ(ReadBytes(dir / "victim"), victim);
    EXPECT_FALSE(fs::is_symlink(path));
    std::string saved;
    // The expected bytes come from the document itself, which shows that the new state with two
    // averages went to the path and not just that the link is gone.
    ASSERT_TRUE(doc.StoreToMemory(saved));
    EXPECT_EQ(ReadBytes(path), Bytes(saved.begin(), saved.end()));

    // A second document's file is named afresh: nobody can tell its name before.
    CWQDDoc other;
    store.Write(other);
    store.Flush();
    const std::string otherName = fs::path(store.PathOf(other)).filename().string();
    const std::string name = fs::path(path).filename().string();
    // Both names carry the same process id, and their other parts have fixed widths.
    EXPECT_EQ(otherName.size(), name.size());
    // The last 20 characters are the sixteen random digits and ".wqd". Only these are compared,
    // since the process id is the same in both names and the time may be as well.
    EXPECT_NE(otherName.substr(otherName.size() - 20), name.substr(name.size() - 20));
}

TEST(RecoveryStore, LeftoversAreTheFilesOfProgramsThatEnded) {
    HeadlessHost host;
    TempDir dir;
    const std::string folder = dir / "recovery";
    std::string crashed;
    {
        // Destroying a store without Discard leaves the document's file behind, as a crash would.
        // That file carries this test's own process id, so a leftover is not told by a foreign id
        // alone.
        CRecoveryStore earlier(folder);  // a program that ended without discarding
        CWQDDoc doc;
        earlier.Write(doc);
        earlier.Flush();
        crashed = earlier.PathOf(doc);
    }
    // A program still running holds its lock; one that ended left its lock file.
    const long running = 999998;
    const long ended = 999999;
    const std::string runningLock = folder + "/unsaved-999998.lock";
    int held = ::open(runningLock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    // A lock from flock belongs to the open file, not to the process. The store opens the lock
    // file anew and meets this lock as a conflict, so the test can stand in for another running
    // program.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // An empty lock file that nobody has locked stands for a program that ended.
    std::ofstream(folder + "/unsaved-999999.lock");
    const Bytes some{1, 2, 3};
    const std::string runningFile = folder + "/" + RecoveryFileName(running, 0, 1);
    const std::string endedFile = folder + "/" + RecoveryFileName(ended, 0, 1);
    const std::string offeredElsewhere = folder + "/" + RecoveryFileName(ended, 0, 4);
    // The last two names do not fit the pattern of recovery files and must not be offered,
    // although they lie in the same folder.
    for (const std::string& file :
         {runningFile, endedFile, offeredElsewhere, folder + "/notes.wqd", endedFile + ".bad"}) {
        WriteBytes(file, some);
    }
    // A folder and a symbolic link under fitting names: only regular files may be offered.
    fs::create_directory(folder + "/" + RecoveryFileName(ended, 0, 2));
    fs::create_symlink(endedFile, folder + "/" + RecoveryFileName(ended, 0, 3));
    // Another program started at the same time offers this one.
    int offering = ::open(offeredElsewhere.c_str(), O_RDONLY);
    // The lock is on the measurement file itself this time. It marks a file that is being offered,
    // whereas the lock file tells whether the program that wrote it still runs.
    ASSERT_EQ(::flock(offering, LOCK_EX), 0);

    // Oldest first: the ended program's files were written at the epoch.
    struct utimbuf epoch {};
    ASSERT_EQ(::utime(endedFile.c_str(), &epoch), 0);
    struct utimbuf aSecondLater {
        1, 1
    };
    ASSERT_EQ(::utime(offeredElsewhere.c_str(), &aSecondLater), 0);

    CRecoveryStore store(folder);
    CWQDDoc own;
    // The store's own file must not appear among its leftovers.
    store.Write(own);
    store.Flush();
    auto paths = [](const std::vector<RecoveryFile>& files) {
        std::vector<std::string> found;
        for (const RecoveryFile& file : files) {
            found.push_back(file.path);
        }
        return found;
    };
    {
        // The returned entries hold the claim on their files, so this vector has to stay alive
        // until the second store has looked.
        const std::vector<RecoveryFile> files = store.Leftovers();
        // The file dated at the epoch comes before the one just written. The running program's
        // file, the one offered elsewhere, this store's own, the folder and the link are all left
        // out.
        EXPECT_EQ(paths(files), (std::vector<std::string>{endedFile, crashed}));
        EXPECT_TRUE(fs::exists(runningLock));
        // Looking for leftovers also clears away the lock file of a program that ended, while the
        // one still held stays.
        EXPECT_FALSE(fs::exists(folder + "/unsaved-999999.lock"));
        // What this store offers, a second program does not, until it is done.
        store.Discard(own);
        store.Flush();
        CRecoveryStore second(folder);
        EXPECT_TRUE(second.Leftovers().empty());
    }
    ::close(offering);
    CRecoveryStore second(folder);
    // With the vector gone and the other program's lock released, all three can be claimed. Their
    // order follows the times set: 0, 1 and now.
    EXPECT_EQ(paths(second.Leftovers()),
              (std::vector<std::string>{endedFile, offeredElsewhere, crashed}));
    ::close(held);
}

class RecoveryOffer : public ::testing::Test {
protected:
    // The questions show local time, so the zone is fixed to make 1797417690 read as 10:41. The
    // tzset call is needed for the C library to take up the change.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        ::unsetenv("TZ");
        ::tzset();
    }

    // A left-over file holding a document with done of ten averages, last
    // written at 2026-12-16 10:41:30.
    std::string LeaveMeasurement(int done, long pid) {
        CWQDDoc doc;
        FillMeasured(doc, done);
        // The time and random parts are the same for every call, so the process id alone keeps the
        // names apart. Two calls with one pid would write the same file.
        std::string path = m_folder + "/" + RecoveryFileName(pid, 0, 1);
        fs::create_directories(m_folder);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        // Adding done keeps the minute at 10:41 and makes a file with more averages the newer one.
        // Files left with 2, 4 and 6 averages are thus offered in that order.
        SetWritten(path, 1797417690 + done);
        return path;
    }
    static void SetWritten(const std::string& path, std::time_t time) {
        struct utimbuf times {
            time, time
        };
        EXPECT_EQ(::utime(path.c_str(), &times), 0);
    }
    // Opens a restored document as the program would, in a list of its own.
    CDocument* Open(const std::function<void(CDocument&)>& fill) {
        // The list owns the documents and keeps them after the offer has ended. The pointers
        // handed out stay valid as it grows, since it holds owning pointers and not the documents.
        m_opened.push_back(NewDocument());
        fill(*m_opened.back());
        return m_opened.back().get();
    }

    // The order of these members matters. The folder's name is built from m_dir, which must exist
    // before it, and the documents in m_opened are destroyed first, while the host whose profile
    // they write to is still there.
    HeadlessHost m_host;
    TempDir m_dir;
    std::string m_folder = m_dir / "recovery";
    std::vector<std::unique_ptr<CWQDDoc>> m_opened;
};

TEST_F(RecoveryOffer, YesRestoresAnUntitledModifiedDocumentThatOwnsTheFile) {
    const std::string left = LeaveMeasurement(7, 999990);
    // The file is made readable to others so that the mode of 0600 checked below can only come
    // from the store taking it over.
    ASSERT_EQ(::chmod(left.c_str(), 0644), 0);
    CRecoveryStore store(m_folder);
    // The answer must be queued before the offer, which asks its question and acts on the answer
    // within the call.
    m_host.QueueMessageBoxAnswer(IDYES);
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });

    ASSERT_EQ(m_host.Messages().size(), 1u);
    EXPECT_EQ(m_host.Messages()[0].text,
              "A measurement that was not saved was found (2026-12-16 10:41, 7 of 10 "
              "averages). Restore it?");
    EXPECT_EQ(m_host.Messages()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    ASSERT_EQ(m_opened.size(), 1u);
    CWQDDoc& restored = *m_opened[0];
    CWQDDoc expected;
    FillMeasured(expected, 7);
    EXPECT_EQ(restored.m_nAveragesDone, 7);
    EXPECT_EQ(restored.m_nAverages, 10);
    EXPECT_EQ(restored.m_nPoints, 3);
    EXPECT_EQ(restored.m_dCurve[6][2], expected.m_dCurve[6][2]);
    EXPECT_EQ(restored.m_dAverage[1], expected.m_dAverage[1]);
    EXPECT_TRUE(restored.IsModified());
    // The document must not take the recovery file's path as its own, or a plain save would go to
    // a file that is later discarded.
    EXPECT_EQ(restored.GetPathName(), "");

    // The file is the restored document's now, private, under this
    // process's name, and goes with it.
    EXPECT_FALSE(fs::exists(left));
    const std::string owned = store.PathOf(restored);
    EXPECT_EQ(RecoveryFileOwner(fs::path(owned).filename().string()), ::getpid());
    EXPECT_EQ(ModeOf(owned), 0600u);
    // An adopted file belongs to a living document and must not be offered a second time.
    EXPECT_TRUE(store.Leftovers().empty());
    store.Write(restored);  // the next average replaces it
    store.Flush();
    // Adoption gave the file its lasting name: a later write reuses it instead of starting a
    // second file.
    EXPECT_EQ(store.PathOf(restored), owned);
    store.Discard(restored);
    store.Flush();
    EXPECT_FALSE(fs::exists(owned));
}

TEST_F(RecoveryOffer, NoRemovesTheFileAndUnreadableOnesAreMovedAsideInOneReport) {
    const std::string declined = LeaveMeasurement(3, 999991);
    Bytes whole = ReadBytes(declined);
    Bytes wrongSignature = whole;
    wrongSignature[0] ^= 0xFF;
    // Three kinds of damage: an empty file, one that lost its last eight bytes, and one of full
    // length whose first byte is changed.
    const Bytes damaged[] = {{}, Bytes(whole.begin(), whole.end() - 8), wrongSignature};
    std::vector<std::string> damagedPaths;
    long pid = 999992;
    for (const Bytes& bytes : damaged) {
        damagedPaths.push_back(m_folder + "/" + RecoveryFileName(pid++, 0, 1));
        WriteBytes(damagedPaths.back(), bytes);
        // The process id has already been raised here, so the times ascend with the names. All of
        // them lie in January 1970, before the file to be declined, and the report lists them in
        // this order.
        SetWritten(damagedPaths.back(), 1000 + pid);  // long ago, oldest first
    }
    CRecoveryStore store(m_folder);
    m_host.QueueMessageBoxAnswer(IDNO);
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });

    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(fs::exists(declined));
    std::string report = "3 measurements that were not saved were found but cannot be restored.";
    for (const std::string& path : damagedPaths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::exists(path + ".bad"));
        // Kept for 30 days from now, not from when it was written.
        struct stat st {};
        ASSERT_EQ(::stat((path + ".bad").c_str(), &st), 0);
        // The minute of tolerance allows for a slow run. Without a new time on moving, the file
        // would still be dated 1970 and be due for removal at the next start.
        EXPECT_GE(st.st_mtime, std::time(nullptr) - 60);
        report += "\nThe file " + path + " is not a whole measurement document. It was moved to " +
                  path + ".bad.";
    }
    report += "\nFiles moved aside are removed after 30 days.";
    // One report covers all the damaged files, and it comes before the question about the readable
    // one.
    ASSERT_EQ(m_host.Messages().size(), 2u);
    EXPECT_EQ(m_host.Messages()[0].text, report);
    EXPECT_TRUE(m_host.Messages()[1].text.ends_with(", 3 of 10 averages). Restore it?"));

    // The next start finds nothing more to offer; one damaged file alone is
    // reported in a sentence.
    WriteBytes(declined, {});
    // The same store looks through the folder afresh on each call. The files already ending in
    // .bad do not come up again.
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    ASSERT_EQ(m_host.Messages().size(), 3u);
    EXPECT_EQ(m_host.Messages()[2].text,
              "A measurement that was not saved was found but cannot be restored. The file " +
                  declined + " is not a whole measurement document. It was moved to " + declined +
                  ".bad. Files moved aside are removed after 30 days.");
}

TEST_F(RecoveryOffer, SeveralAreOfferedInOneDialogAndTheTickedOnesRestored) {
    // The elements of a braced list are evaluated from left to right, so the files are left in the
    // order written here.
    const std::vector<std::string> left = {LeaveMeasurement(2, 999981), LeaveMeasurement(4, 999982),
                                           LeaveMeasurement(6, 999983)};
    CRecoveryStore store(m_folder);
    std::vector<std::string> lines;
    std::string note;
    // The script runs while the dialog is open, inside the offer below. What it captures by
    // reference must therefore outlive that call.
    m_host.QueueDialogScript([&](CDialog& dialog, HeadlessWindow& window) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(window.GetControl(IDC_RECOVERY_FIRST_FILE + i).check, 1);
            lines.push_back(window.GetControl(IDC_RECOVERY_FIRST_FILE + i).text);
        }
        for (const ControlTemplate& control : dialog.GetTemplate()->controls) {
            if (control.kind == ControlKind::Label) {
                // Each label overwrites the one before, so the note ends up as the last label of
                // the template.
                note = control.text;
            }
        }
        // Every box starts ticked, so this click takes the tick away from the second file before
        // OK is pressed.
        window.Click(IDC_RECOVERY_FIRST_FILE + 1);
        window.Click(IDOK);
    });
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });

    // Several files lead to one dialog and to no message box for each.
    EXPECT_EQ(m_host.DialogsShown(), std::vector<int>{IDD_RECOVERY_OFFER});
    EXPECT_TRUE(m_host.Messages().empty());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "A measurement that was not saved was found (2026-12-16 10:41, 2 of 10 "
                         "averages). Restore it?",
                         "A measurement that was not saved was found (2026-12-16 10:41, 4 of 10 "
                         "averages). Restore it?",
                         "A measurement that was not saved was found (2026-12-16 10:41, 6 of 10 "
                         "averages). Restore it?"}));
    EXPECT_EQ(note, "Files that cannot be read are moved to " + m_folder +
                        "\nas \u2026.wqd.bad and removed after 30 days.");
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[0]->m_nAveragesDone, 2);
    // The restored documents hold 2 and 6 averages. The file with 4 was not ticked, which counts
    // as a No: it is removed like the others, but without a document taking it over.
    EXPECT_EQ(m_opened[1]->m_nAveragesDone, 6);
    for (const std::string& path : left) {
        EXPECT_FALSE(fs::exists(path)) << path;  // two adopted, one removed
    }
    EXPECT_NE(store.PathOf(*m_opened[1]), "");
}

TEST_F(RecoveryOffer, CancelKeepsThemAllForTheNextStart) {
    const std::vector<std::string> left = {LeaveMeasurement(2, 999981),
                                           LeaveMeasurement(4, 999982)};
    {
        // The first store ends with this block and gives up its claims, so the next one looks at
        // the folder as a new start of the program would.
        CRecoveryStore store(m_folder);
        m_host.QueueDialogScript([](CDialog&, HeadlessWindow& window) { window.Click(IDCANCEL); });
        OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
        EXPECT_TRUE(m_opened.empty());
    }
    CRecoveryStore next(m_folder);
    std::vector<std::string> found;
    for (const RecoveryFile& file : next.Leftovers()) {
        found.push_back(file.path);
    }
    // Cancel differs from taking away the ticks: no file is removed, and all are found again in
    // the same order, oldest first.
    EXPECT_EQ(found, left);
}

TEST_F(RecoveryOffer, ManyAreListedUpToTwentyAndOneChoiceStandsForTheRest) {
    std::vector<std::string> left;
    for (int i = 0; i < 25; ++i) {
        left.push_back(LeaveMeasurement(2, 999900 + i));
        // All files were left with the same number of averages and so with the same time. One
        // second between them fixes the order, and the last, at 10:41:54, is still within the
        // minute.
        SetWritten(left.back(), 1797417690 + i);  // offered in this order
    }
    CRecoveryStore store(m_folder);
    std::vector<int> shown;
    std::string more;
    int templateHeight = 0;
    m_host.QueueDialogScript([&](CDialog& dialog, HeadlessWindow& window) {
        // The range covers the identifiers that 25 rows would use, so a row beyond the twentieth
        // would be noticed. Scanning upwards puts the choice for the rest first in the list, as
        // expected below.
        for (int id = IDC_RECOVERY_MORE; id < IDC_RECOVERY_FIRST_FILE + 25; ++id) {
            if (window.HasControl(id)) {
                shown.push_back(id);
                EXPECT_EQ(window.GetControl(id).check, 1) << id;
            }
        }
        more = window.GetControl(IDC_RECOVERY_MORE).text;
        templateHeight = dialog.GetTemplate()->cy;
        window.Click(IDC_RECOVERY_FIRST_FILE + 3);  // not this one
        window.Click(IDC_RECOVERY_MORE);            // nor the five not listed
        window.Click(IDOK);
    });
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });

    std::vector<int> expected{IDC_RECOVERY_MORE};
    for (int i = 0; i < 20; ++i) {
        expected.push_back(IDC_RECOVERY_FIRST_FILE + i);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(more, "and 5 more. Restore them all?");
    // The list shows ten rows at once and scrolls: the dialog is as tall as
    // with ten files.
    const CRecoveryOfferDlg ten(std::vector<std::string>(10, "A question?"), m_folder);
    // With 20 files and the choice for the rest, the template must not grow beyond the height it
    // has for ten.
    EXPECT_EQ(templateHeight, ten.GetTemplate()->cy);
    // Twenty listed less the one not ticked makes 19. The five behind the last choice were
    // declined together, so with the single one six files are removed.
    EXPECT_EQ(m_opened.size(), 19u);
    for (const std::string& path : left) {
        EXPECT_FALSE(fs::exists(path)) << path;  // nineteen adopted, six removed
    }

    // The choice for the rest restores them all.
    for (int i = 0; i < 22; ++i) {
        // The times are set again one second apart, since each call gives the same one for three
        // averages.
        SetWritten(LeaveMeasurement(3, 999800 + i), 1797417690 + i);
    }
    m_opened.clear();
    m_host.QueueDialogScript([](CDialog&, HeadlessWindow& window) { window.Click(IDOK); });
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    // Twenty come from the list and two from the choice for the rest, which was left ticked this
    // time.
    EXPECT_EQ(m_opened.size(), 22u);
}

TEST_F(RecoveryOffer, FilesSetAsideLongerThanThirtyDaysAreRemovedAtStart) {
    fs::create_directories(m_folder);
    const std::time_t now = std::time(nullptr);
    const std::time_t day = 24 * 60 * 60;
    struct Case {
        std::string name;
        std::time_t age;
        bool kept;
    };
    // Age counts only for names made of a recovery file's name, in the new or the earlier form,
    // and a single .bad. Another file of the user's, or one ending in .bad.bad, stays however old
    // it is.
    const Case cases[] = {
        {RecoveryFileName(999971, 0, 1) + ".bad", 31 * day, false},
        {"unsaved-999972-1-19700101000000.wqd.bad", 31 * day, false},
        {RecoveryFileName(999973, 0, 1) + ".bad", 29 * day, true},
        {"notes.bad", 31 * day, true},
        {RecoveryFileName(999974, 0, 1) + ".bad.bad", 31 * day, true},
    };
    for (const Case& c : cases) {
        WriteBytes(m_folder + "/" + c.name, {1});
        SetWritten(m_folder + "/" + c.name, now - c.age);
    }
    CRecoveryStore store(m_folder);
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(m_folder + "/" + c.name), c.kept) << c.name;
    }
    // Old files go without a word, and those that stay are not offered as measurements.
    EXPECT_TRUE(m_host.Messages().empty());
}

TEST_F(RecoveryOffer, FilesMovedAsideGoAfterThirtyDays) {
    const auto daysAgo = [](int days) {
        // File times have a clock of their own in the standard library, so the age is taken from
        // that clock and not from the system's.
        return fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    };
    const std::string old = m_folder + "/" + RecoveryFileName(999991, 1, 0) + ".bad";
    const std::string recent = m_folder + "/" + RecoveryFileName(999992, 1, 0) + ".bad";
    const std::string notOurs = m_folder + "/notes.wqd.bad";
    fs::create_directories(m_folder);
    // The first element names std::pair, which gives the list its element type; the others can
    // then be plain braces.
    for (const auto& [path, age] : {std::pair{old, 31}, {recent, 29}, {notOurs, 400}}) {
        WriteBytes(path, Bytes(10, 0));
        fs::last_write_time(path, daysAgo(age));
    }
    CRecoveryStore store(m_folder);
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(m_host.Messages().empty());

    // A file moved aside now keeps its 30 days, whenever it was last written.
    const std::string damaged = m_folder + "/" + RecoveryFileName(999993, 1, 0);
    WriteBytes(damaged, Bytes(10, 0));
    // At 45 days the file is past the limit before it is even moved. If it kept this time, the
    // cleaning up would remove it as already expired.
    fs::last_write_time(damaged, daysAgo(45));
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    ASSERT_TRUE(fs::exists(damaged + ".bad"));
    // The new time is that of the move, so the 30 days start now.
    EXPECT_GT(fs::last_write_time(damaged + ".bad"), daysAgo(1));
}

}  // namespace
