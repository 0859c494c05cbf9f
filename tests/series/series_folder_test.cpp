// The output folder is the series' own: links planted in it while a series
// runs are replaced, never written through; folders others may change are
// refused; a second series is kept out by the lock; the summary says what
// the folder holds when a document could not be written; and a resume counts
// only whole documents of the series' steps.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "framework/file_faults.h"
#include "record/settings_block.h"
#include "series/output_folder.h"
#include "tests/series/series_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/other_user.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kPlan = R"({"name": "light", "settings": {"m_nAverages": 2},
    "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                          "count": 3}}]})";

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct stat LinkStat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A file nobody may touch but its owner (root, when the tests run as root).
struct Victim {
    explicit Victim(const std::string& at) : path(at) {
        WriteText(path, "precious");
        EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
        before = LinkStat(path);
    }
    void ExpectUntouched() const {
        const struct stat now = LinkStat(path);
        EXPECT_EQ(ReadWholeFile(path), "precious");
        EXPECT_EQ(now.st_ino, before.st_ino);
        EXPECT_EQ(now.st_uid, before.st_uid);
        EXPECT_EQ(now.st_mode, before.st_mode);
    }
    std::string path;
    struct stat before {};
};

class SeriesFolderTest : public SeriesTest {
protected:
    std::string InFolder(const std::string& name) const { return PathInFolder(Folder(), name); }
};

// Someone who may write in the folder (nobody, through the sticky bit, when
// the tests run as root; else the user) plants links to a file of the
// user's while step 1 is measured: at step 2's document and at the summary.
TEST_F(SeriesFolderTest, LinksPlantedWhileItRunsAreReplacedNeverWrittenThrough) {
    const Victim victim(dir / "victim");
    fs::create_directory(Folder());
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(Folder().c_str(), 01777), 0);
    std::optional<std::string> planted;
    SeriesReports observer;
    observer.stepStarted = [&](std::size_t index, std::uint64_t, double, const RunPlan&) {
        if (index != 0) {
            return;
        }
        const auto plant = [this, &victim] {
            for (const char* name : {"light-002.wqd", kSummaryFileName}) {
                if (::symlink(victim.path.c_str(), InFolder(name).c_str()) != 0) {
                    return std::string("cannot plant ") + name;
                }
            }
            return std::string();
        };
        planted = testsupport::CanActAsOtherUser() ? testsupport::AsOtherUser(plant) : plant();
    };
    run.SetWorkerObserver(observer);
    Run(Prepare(kPlan));

    ASSERT_EQ(planted, "");
    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);
    victim.ExpectUntouched();
    for (const char* name : {"light-002.wqd", kSummaryFileName}) {
        const struct stat st = LinkStat(InFolder(name));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    }
    const auto step2 = StepDocument("light", 2);
    ASSERT_TRUE(step2);
    EXPECT_EQ(step2->m_nAveragesDone, 2);
    EXPECT_EQ(Summary().size(), 4u);
}

struct FolderMode {
    const char* name;
    mode_t mode;
    bool foreign;         // owned by nobody (only root can give a folder away)
    const char* refusal;  // "" when the series may run there; FOLDER stands for its path
};
void PrintTo(const FolderMode& c, std::ostream* os) {
    *os << c.name;
}

class SeriesFolderModeTest : public SeriesFolderTest,
                             public ::testing::WithParamInterface<FolderMode> {};

TEST_P(SeriesFolderModeTest, FoldersOthersMayChangeAreRefusedWithTheirMend) {
    const FolderMode& c = GetParam();
    if (c.foreign && !testsupport::CanActAsOtherUser()) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    fs::create_directory(Folder());
    ASSERT_EQ(::chmod(Folder().c_str(), c.mode), 0);
    if (c.foreign) {
        ASSERT_EQ(::chown(Folder().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    }
    std::string refusal = c.refusal;
    if (const std::size_t at = refusal.find("FOLDER"); at != std::string::npos) {
        refusal.replace(at, 6, Folder());
    }
    const PreparedSeries prepared = Prepare(kPlan);
    EXPECT_THAT(prepared.error, HasSubstr(refusal));
    if (!*c.refusal) {
        Run(prepared);
        EXPECT_EQ(Summary().size(), 4u);
        return;
    }
    // Also when started without the survey.
    EXPECT_THAT(run.Start(prepared.planAsRun, prepared.series, Folder(), FolderSurvey{}),
                HasSubstr(refusal));
    EXPECT_TRUE(fs::is_empty(Folder()));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SeriesFolderModeTest,
    ::testing::Values(
        FolderMode{"EveryUserMayWrite", 0777, false,
                   "Every user may write in the folder FOLDER (mode 0777) and so replace its "
                   "files. Close it to them: chmod o-w "},
        FolderMode{"AnotherUsersFolder", 0755, true,
                   "is owned by another user (nobody). Choose a folder of your own, or make "
                   "this one yours: chown root "},
        // The sticky bit keeps others from replacing the series' files; the
        // group is the user's to share with.
        FolderMode{"EveryUserMayWriteWithTheStickyBit", 01777, false, ""},
        FolderMode{"TheGroupMayWrite", 0770, false, ""}),
    CaseName());

TEST_F(SeriesFolderTest, ASecondSeriesIsRefusedWhileTheFolderIsLocked) {
    fs::create_directory(Folder());
    std::string error;
    // As a series running in another program holds it.
    const auto held = SeriesOutputFolder::Open(Folder(), SeriesOutputFolder::Lock::Take, error);
    ASSERT_TRUE(held) << error;
    const std::string inUse = "The folder " + Folder() + " is in use by another series (process " +
                              std::to_string(::getpid()) + ").";
    const PreparedSeries prepared = Prepare(kPlan);
    EXPECT_EQ(prepared.error, inUse);
    EXPECT_EQ(run.Start(prepared.planAsRun, prepared.series, Folder(), FolderSurvey{}), inUse);
    EXPECT_EQ(counting.opens, 0);
}

struct LeftLock {
    const char* name;
    bool link;  // a symbolic link to a file of the user's; else the file of a process that ended
};
void PrintTo(const LeftLock& c, std::ostream* os) {
    *os << c.name;
}

class SeriesLeftLockTest : public SeriesFolderTest,
                           public ::testing::WithParamInterface<LeftLock> {};

TEST_P(SeriesLeftLockTest, ALockNobodyHoldsDoesNotCount) {
    const Victim victim(dir / "victim");
    fs::create_directory(Folder());
    const std::string lock = InFolder(kSeriesLockName);
    if (GetParam().link) {
        ASSERT_EQ(::symlink(victim.path.c_str(), lock.c_str()), 0);
    } else {
        WriteText(lock, "999999\n");
    }
    Run(Prepare(kPlan));
    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);
    victim.ExpectUntouched();
    // The series that ends takes its lock file with it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
}

INSTANTIATE_TEST_SUITE_P(Leftovers, SeriesLeftLockTest,
                         ::testing::Values(LeftLock{"OfAProcessThatEnded", false},
                                           LeftLock{"ALinkPlantedThere", true}),
                         CaseName());

struct FullDisk {
    const char* name;
    int firstFailingWrite;  // 1: plan.json, 2 and 3: the document after each average
    int averagesSaved;      // in the document; 0: there is none
};
void PrintTo(const FullDisk& c, std::ostream* os) {
    *os << c.name;
}

class SeriesFullDiskTest : public SeriesFolderTest, public ::testing::WithParamInterface<FullDisk> {
protected:
    void TearDown() override { ClearFileFaultsForTesting(); }
};

// The disk is full for two writes: one after an average and the one that
// ends the step. The summary says what the document on disk holds.
TEST_P(SeriesFullDiskTest, TheSummarySaysWhatTheDocumentHolds) {
    const FullDisk& c = GetParam();
    const PreparedSeries prepared = Prepare(R"({"name": "full", "settings": {"m_nAverages": 2},
                                                "steps": [{}]})");
    InjectFileFaultForTesting(FileStep::Write, c.firstFailingWrite, ENOSPC, 2);
    Run(prepared);
    ClearFileFaultsForTesting();

    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Failed);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              "Cannot save file " + InFolder("full-001.wqd") + ": No space left on device.");
    const auto doc = StepDocument("full", 1);
    const auto summary = Summary();
    if (c.averagesSaved == 0) {
        EXPECT_FALSE(doc);
        EXPECT_LE(summary.size(), 1u);  // no line for the step
        return;
    }
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nAveragesDone, c.averagesSaved);
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[1][4], "partial");
    EXPECT_EQ(summary[1][5], std::to_string(c.averagesSaved));
}

INSTANTIATE_TEST_SUITE_P(Writes, SeriesFullDiskTest,
                         ::testing::Values(FullDisk{"AfterTheSecondAverage", 3, 1},
                                           FullDisk{"AfterTheFirstAverage", 2, 0}),
                         CaseName());

struct Tampered {
    const char* name;
    // What stands at step 2's name; the folder holds a complete series before.
    std::function<void(const std::string& step2, const std::string& scratch)> make;
    const char* said;  // in the survey's note, or in its refusal
    bool refused = false;
    bool needsOtherUser = false;
};
void PrintTo(const Tampered& c, std::ostream* os) {
    *os << c.name;
}

class SeriesResumeTest : public SeriesFolderTest, public ::testing::WithParamInterface<Tampered> {};

// A resume counts a step only when a whole document of this series' step is
// there; anything else is measured again, and what is not a regular file is
// replaced, never followed.
TEST_P(SeriesResumeTest, OnlyWholeDocumentsOfTheStepCount) {
    const Tampered& c = GetParam();
    if (c.needsOtherUser && !testsupport::CanActAsOtherUser()) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    Run(Prepare(kPlan));
    ASSERT_EQ(Summary().size(), 4u);
    const std::string step2 = InFolder("light-002.wqd");
    c.make(step2, dir / "elsewhere.wqd");
    const std::string elsewhere = ReadWholeFile(dir / "elsewhere.wqd").value_or("");

    const PreparedSeries resumed = PrepareRecordedSeries(Folder());
    if (c.refused) {
        EXPECT_THAT(resumed.error, HasSubstr(c.said));
        return;
    }
    ASSERT_EQ(resumed.error, "");
    EXPECT_EQ(resumed.survey.firstIncomplete, 1u);
    EXPECT_FALSE(resumed.survey.firstIsPartial);
    ASSERT_EQ(resumed.survey.notes.size(), 1u);
    EXPECT_THAT(resumed.survey.notes[0], HasSubstr("light-002.wqd"));
    EXPECT_THAT(resumed.survey.notes[0], HasSubstr(c.said));
    EXPECT_THAT(resumed.survey.notes[0], HasSubstr("step 2 is measured again"));

    Run(resumed);
    ASSERT_TRUE(site.Outcome());
    EXPECT_EQ(site.Outcome()->end, SeriesEnd::Complete);
    const struct stat st = LinkStat(step2);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    const auto doc = StepDocument("light", 2);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_details.series, (SeriesDetails{"light", 2}));
    EXPECT_EQ(doc->m_nAveragesDone, 2);
    EXPECT_EQ(ReadWholeFile(dir / "elsewhere.wqd").value_or(""), elsewhere);
}

void Truncate(const std::string& path, off_t length) {
    ASSERT_EQ(::truncate(path.c_str(), length), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SeriesResumeTest,
    ::testing::Values(
        Tampered{"Short",
                 [](const std::string& step2, const std::string&) { Truncate(step2, 1000); },
                 "the file ends inside the data: 1000 of 24653 bytes"},
        Tampered{"ARecordWithoutItsDetails",
                 [](const std::string& step2, const std::string&) {
                     Truncate(step2, static_cast<off_t>(kDocumentFileLength));
                 },
                 "its details name no series"},
        Tampered{"DamagedDetails",
                 [](const std::string& step2, const std::string&) {
                     std::string bytes = ReadWholeFile(step2).value_or("");
                     bytes[kDocumentFileLength + 20] ^= 1;
                     WriteText(step2, bytes);
                 },
                 "its measurement details cannot be read"},
        Tampered{"AnotherStepsDocument",
                 [](const std::string& step2, const std::string&) {
                     fs::copy_file(PathInFolder(fs::path(step2).parent_path(), "light-001.wqd"),
                                   step2, fs::copy_options::overwrite_existing);
                 },
                 "it is step 1 of the series light"},
        // A link to the step's own document, moved elsewhere: whole, but not
        // in the folder.
        Tampered{"ALinkToAWholeDocument",
                 [](const std::string& step2, const std::string& elsewhere) {
                     fs::rename(step2, elsewhere);
                     fs::create_symlink(elsewhere, step2);
                 },
                 "is a symbolic link: step 2 is measured again, and its document replaces the "
                 "link, not what it points to."},
        Tampered{"AFifo",
                 [](const std::string& step2, const std::string&) {
                     fs::remove(step2);
                     ASSERT_EQ(::mkfifo(step2.c_str(), 0600), 0);
                 },
                 "is a FIFO"},
        Tampered{"AnotherUsersDocument",
                 [](const std::string& step2, const std::string&) {
                     ASSERT_EQ(::chown(step2.c_str(), testsupport::kNobody, testsupport::kNobody),
                               0);
                 },
                 "it belongs to another user", false, true},
        Tampered{"AFolder",
                 [](const std::string& step2, const std::string&) {
                     fs::remove(step2);
                     fs::create_directory(step2);
                 },
                 "holds a folder where a step's document goes (light-002.wqd)", true}),
    CaseName());

// plan.json and summary.csv are read only as the regular files the series
// wrote: a link to an endless device is refused, or replaced.
TEST_F(SeriesFolderTest, TheRecordAndTheSummaryAreReadOnlyAsRegularFiles) {
    Run(Prepare(kPlan));
    fs::remove(InFolder(kSummaryFileName));
    fs::create_symlink("/dev/zero", InFolder(kSummaryFileName));
    fs::remove(InFolder("light-003.wqd"));
    const PreparedSeries resumed = PrepareRecordedSeries(Folder());
    ASSERT_EQ(resumed.error, "");
    EXPECT_THAT(resumed.survey.notes,
                ElementsAre("summary.csv is a symbolic link: it is not read, and the series "
                            "writes its own in its place."));
    Run(resumed);
    EXPECT_TRUE(S_ISREG(LinkStat(InFolder(kSummaryFileName)).st_mode));
    EXPECT_EQ(Summary().size(), 4u);

    fs::remove(InFolder("plan.json"));
    fs::create_symlink("/dev/zero", InFolder("plan.json"));
    EXPECT_EQ(PrepareRecordedSeries(Folder()).error,
              "The folder " + Folder() +
                  " holds no series to resume: its plan.json cannot be read (it is a symbolic "
                  "link).");
    EXPECT_EQ(Prepare(kPlan, true).error,
              "The folder " + Folder() +
                  " holds a plan.json that cannot be read: it is a symbolic link. Choose an "
                  "empty folder.");
}

}  // namespace
