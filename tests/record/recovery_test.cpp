// Recovery files: written after an average with the bytes of a saved
// document, removed when the document is saved or closed, found again after
// a program ended without removing them, and the start-up offer to restore
// them (Yes, No, and files that cannot be read).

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

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/recovery_offer.h"
#include "record/recovery_store.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;
namespace fs = std::filesystem;

// A document part way through a run of ten averages.
void FillMeasured(CWQDDoc& doc, int done) {
    FillSettings(doc);
    doc.m_nAverages = 10;
    doc.m_nAveragesDone = done;
    doc.m_nPoints = 3;
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dTime[i] = 10.0 * (i + 1);
        doc.m_dAverage[i] = 0.5 + i;
        for (int k = 0; k < done; ++k) {
            doc.m_dCurve[k][i] = 0.5 + i + 0.01 * k;
        }
    }
}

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
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecoveryStore, FolderIsTheStateFoldersUnlessItIsRelative) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string saved = savedState ? savedState : "";
    ::setenv("XDG_STATE_HOME", "/data/state", 1);
    EXPECT_EQ(DefaultRecoveryFolder(), "/data/state/WQD/recovery");
    ::setenv("XDG_STATE_HOME", "state", 1);
    ::setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(DefaultRecoveryFolder(), "/home/ann/.local/state/WQD/recovery");
    if (savedState) {
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

TEST(RecoveryStore, NamesItsFilesByProcessNumberAndTime) {
    const std::time_t time = 1797417660;  // 2026-12-16 10:41:00 UTC
    EXPECT_EQ(RecoveryFileName(4242, 7, time), "unsaved-4242-7-20261216104100.wqd");
    EXPECT_EQ(RecoveryFileOwner("unsaved-4242-7-20261216104100.wqd"), 4242);
    for (const char* other :
         {"unsaved-4242-7-20261216104100.wqd.bad", "unsaved-4242-7-2026121610410.wqd",
          "unsaved-4242-20261216104100.wqd", "unsaved-x-7-20261216104100.wqd",
          "unsaved-0-7-20261216104100.wqd", "unsaved--7-20261216104100.wqd", "unsaved-4242.lock",
          ".unsaved-4242-7-20261216104100.wqd.4242-1.tmp", "run.wqd",
          "unsaved-+42-7-20261216104100.wqd"}) {
        EXPECT_FALSE(RecoveryFileOwner(other)) << other;
    }
}

TEST(RecoveryStore, WritesTheSavedBytesPrivatelyAndRemovesThemOnDiscard) {
    HeadlessHost host;
    TempDir dir;
    const std::string folder = dir / "state/WQD/recovery";
    CRecoveryStore store(folder);
    CWQDDoc first;
    CWQDDoc second;
    FillMeasured(first, 1);
    FillMeasured(second, 2);
    EXPECT_EQ(store.PathOf(first), "");

    store.Write(first);
    store.Write(second);
    store.Flush();
    const std::string path = store.PathOf(first);
    ASSERT_NE(path, "");
    EXPECT_NE(store.PathOf(second), path);
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    EXPECT_EQ(RecoveryFileOwner(fs::path(path).filename().string()), ::getpid());
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(dir / "state"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);

    // The next average rewrites the same file; it holds what Save writes.
    FillMeasured(first, 2);
    store.Write(first);
    store.Flush();
    EXPECT_EQ(store.PathOf(first), path);
    ASSERT_TRUE(first.OnSaveDocument(dir / "saved.wqd"));
    EXPECT_EQ(ReadBytes(path), ReadBytes(dir / "saved.wqd"));

    store.Discard(first);
    store.Flush();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(store.PathOf(first), "");
    EXPECT_TRUE(fs::exists(store.PathOf(second)));
    store.Discard(first);  // nothing left to discard
    store.Discard(second);
    store.Flush();
    // Only the lock of this process stays while the store lives.
    EXPECT_EQ(NamesIn(folder),
              std::vector<std::string>{"unsaved-" + std::to_string(::getpid()) + ".lock"});
    EXPECT_TRUE(host.Messages().empty());
}

TEST(RecoveryStore, NoFolderNoFilesAndNoMessage) {
    HeadlessHost host;
    TempDir dir;
    std::ofstream(dir / "state") << "a file where the folder should be";
    CWQDDoc doc;
    for (const std::string& folder : {dir / "state/WQD/recovery", std::string()}) {
        CRecoveryStore store(folder);
        store.Write(doc);
        store.Flush();
        EXPECT_EQ(store.PathOf(doc), "");
        EXPECT_TRUE(store.Leftovers().empty());
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST(RecoveryStore, LeftoversAreTheFilesOfProgramsThatEnded) {
    HeadlessHost host;
    TempDir dir;
    const std::string folder = dir / "recovery";
    std::string crashed;
    {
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
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::ofstream(folder + "/unsaved-999999.lock");
    const Bytes some{1, 2, 3};
    const std::string runningFile = folder + "/" + RecoveryFileName(running, 1, 0);
    const std::string endedFile = folder + "/" + RecoveryFileName(ended, 1, 0);
    for (const std::string& file :
         {runningFile, endedFile, folder + "/notes.wqd", endedFile + ".bad"}) {
        WriteBytes(file, some);
    }
    fs::create_directory(folder + "/" + RecoveryFileName(ended, 2, 0));
    fs::create_symlink(endedFile, folder + "/" + RecoveryFileName(ended, 3, 0));

    // Oldest first: the ended program's file was written at the epoch.
    struct utimbuf epoch {};
    ASSERT_EQ(::utime(endedFile.c_str(), &epoch), 0);

    CRecoveryStore store(folder);
    CWQDDoc own;
    store.Write(own);
    store.Flush();
    std::vector<std::string> found;
    for (const RecoveryFile& file : store.Leftovers()) {
        found.push_back(file.path);
    }
    EXPECT_EQ(found, (std::vector<std::string>{endedFile, crashed}));
    EXPECT_TRUE(fs::exists(runningLock));
    EXPECT_FALSE(fs::exists(folder + "/unsaved-999999.lock"));
    ::close(held);
}

class RecoveryOffer : public ::testing::Test {
protected:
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
        std::string path = m_folder + "/" + RecoveryFileName(pid, 1, 0);
        fs::create_directories(m_folder);
        EXPECT_TRUE(doc.OnSaveDocument(path));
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
        m_opened.push_back(NewDocument());
        fill(*m_opened.back());
        return m_opened.back().get();
    }

    HeadlessHost m_host;
    TempDir m_dir;
    std::string m_folder = m_dir / "recovery";
    std::vector<std::unique_ptr<CWQDDoc>> m_opened;
};

TEST_F(RecoveryOffer, YesRestoresAnUntitledModifiedDocumentThatOwnsTheFile) {
    const std::string left = LeaveMeasurement(7, 999990);
    CRecoveryStore store(m_folder);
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
    EXPECT_EQ(restored.GetPathName(), "");

    // The file is the restored document's now, under this process's name,
    // and goes with it.
    EXPECT_FALSE(fs::exists(left));
    const std::string owned = store.PathOf(restored);
    EXPECT_EQ(RecoveryFileOwner(fs::path(owned).filename().string()), ::getpid());
    EXPECT_TRUE(fs::exists(owned));
    EXPECT_TRUE(store.Leftovers().empty());
    store.Discard(restored);
    store.Flush();
    EXPECT_FALSE(fs::exists(owned));
}

TEST_F(RecoveryOffer, NoRemovesTheFileAndUnreadableOnesAreMovedAsideOnce) {
    const std::string declined = LeaveMeasurement(3, 999991);
    struct Damaged {
        const char* what;
        Bytes bytes;
    };
    Bytes whole = ReadBytes(declined);
    Bytes wrongSignature = whole;
    wrongSignature[0] ^= 0xFF;
    const Damaged damaged[] = {
        {"empty", {}},
        {"cut short", Bytes(whole.begin(), whole.end() - 8)},
        {"no document", wrongSignature},
    };
    std::vector<std::string> damagedPaths;
    long pid = 999992;
    for (const Damaged& file : damaged) {
        damagedPaths.push_back(m_folder + "/" + RecoveryFileName(pid++, 1, 0));
        WriteBytes(damagedPaths.back(), file.bytes);
    }
    CRecoveryStore store(m_folder);
    m_host.QueueMessageBoxAnswer(IDNO);
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });

    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(fs::exists(declined));
    ASSERT_EQ(m_host.Messages().size(), 4u);
    int offers = 0;
    for (const auto& message : m_host.Messages()) {
        offers += message.text.ends_with("Restore it?");
    }
    EXPECT_EQ(offers, 1);
    for (const std::string& path : damagedPaths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::exists(path + ".bad"));
        const std::string report =
            "A measurement that was not saved was found but cannot be restored. The file " + path +
            " is not a whole measurement document. It was moved to " + path +
            ".bad. Files that cannot be restored are kept in " + m_folder + " for 30 days.";
        const bool reported =
            std::any_of(m_host.Messages().begin(), m_host.Messages().end(),
                        [&report](const auto& message) { return message.text == report; });
        EXPECT_TRUE(reported);
    }

    // The next start finds nothing more to offer.
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    EXPECT_EQ(m_host.Messages().size(), 4u);
}

TEST_F(RecoveryOffer, FilesMovedAsideGoAfterThirtyDays) {
    const auto daysAgo = [](int days) {
        return fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    };
    const std::string old = m_folder + "/" + RecoveryFileName(999991, 1, 0) + ".bad";
    const std::string recent = m_folder + "/" + RecoveryFileName(999992, 1, 0) + ".bad";
    const std::string notOurs = m_folder + "/notes.wqd.bad";
    fs::create_directories(m_folder);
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
    fs::last_write_time(damaged, daysAgo(45));
    OfferLeftoverMeasurements(store, [this](const auto& fill) { return Open(fill); });
    ASSERT_TRUE(fs::exists(damaged + ".bad"));
    EXPECT_GT(fs::last_write_time(damaged + ".bad"), daysAgo(1));
}

}  // namespace
