// wqdtool series as the built program: plans and folders it refuses before it
// measures or writes anything, and a series killed in its second step that
// --resume completes against the simulator process.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "tests/support/case_name.h"
#include "tests/support/simulator_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BadPlan {
    const char* name;
    const char* plan;
    const char* message;  // what wqdtool says after "wqdtool series: "
    // What stands at the output folder's path beforehand.
    enum class Out { Nothing, FolderWithAFile, File } out = Out::Nothing;
};
void PrintTo(const BadPlan& c, std::ostream* os) {
    *os << c.name;
}

class SeriesRefusalTest : public ::testing::TestWithParam<BadPlan> {};

TEST_P(SeriesRefusalTest, NothingIsMeasuredOrWritten) {
    const BadPlan& c = GetParam();
    TempDir dir;
    WriteText(dir / "plan.wqdseries", c.plan);
    if (c.out == BadPlan::Out::FolderWithAFile) {
        std::filesystem::create_directory(dir / "out");
        WriteText(dir / "out/notes.txt", "mine");
    } else if (c.out == BadPlan::Out::File) {
        WriteText(dir / "out", "mine");
    }
    for (const char* dryRun : {"", " --dry-run"}) {
        const WqdtoolResult result = RunWqdtool(
            std::string("series plan.wqdseries -d out --device sim") + dryRun, dir.Path());
        EXPECT_EQ(result.status, 1) << dryRun;
        EXPECT_EQ(result.err, std::string("wqdtool series: ") + c.message + "\n") << dryRun;
        EXPECT_EQ(result.out, "");
    }
    // A series that started would have made the folder and written plan.json.
    switch (c.out) {
        case BadPlan::Out::FolderWithAFile:
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 1);
            EXPECT_EQ(ReadText(dir / "out/notes.txt"), "mine");
            break;
        case BadPlan::Out::File:
            EXPECT_EQ(ReadText(dir / "out"), "mine");
            break;
        case BadPlan::Out::Nothing:
            EXPECT_FALSE(std::filesystem::exists(dir / "out"));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, SeriesRefusalTest,
    ::testing::Values(
        BadPlan{"Syntax", "{\"name\": \"a\",\n \"steps\": [}",
                "plan.wqdseries: Line 2, column 12: syntax error while parsing value - "
                "unexpected '}'; expected '[', '{', or a literal"},
        BadPlan{"UnknownKey",
                R"({"name": "a", "steps": [{}, {"settings": {"m_nActinicAmplitud": 5}}]})",
                "plan.wqdseries: Line 1, column 43: unknown key \"m_nActinicAmplitud\" in the "
                "settings of step 2."},
        BadPlan{"OutOfRange",
                R"({"name": "a", "steps": [{"ladder": {"field": "m_nActinicAmplitude",
                    "from": 1000, "to": 1500, "count": 3}}]})",
                "Step 3 (m_nActinicAmplitude): Please enter an integer between 0 and 1250."},
        BadPlan{"Empty", R"({"name": "a", "steps": []})", "plan.wqdseries: The plan has no steps."},
        BadPlan{"LadderOfOne",
                R"({"name": "a", "steps": [{"ladder": {"field": "m_nPulses", "from": 10,
                    "to": 20, "count": 1}}]})",
                "plan.wqdseries: Step 1: the ladder's \"count\" must be a whole number from 2 "
                "to 10000."},
        BadPlan{"LadderValuesRepeat",
                R"({"name": "a", "steps": [{}, {"ladder": {"field": "m_nActinicAmplitude",
                    "from": 10, "to": 12, "count": 5}}]})",
                "Step 2: the ladder's values of m_nActinicAmplitude round to 11 twice; take fewer "
                "steps or a wider range."},
        BadPlan{"RepeatWithoutInterval",
                R"({"name": "a", "steps": [{"repeat": {"count": 3, "every_s": 0}}]})",
                "plan.wqdseries: Step 1: the repeat's \"every_s\" must be above 0 and at most "
                "604800 seconds."},
        BadPlan{"ReadoutOutsideTheTimeAxis",
                R"({"name": "a", "readouts_us": [5000], "steps": [{"settings": {"m_nPulses": 10,
                    "m_nSeparationMin": 10, "m_nSeparationMax": 1000}}]})",
                "Step 1: the readout at 5000 µs lies outside its time axis (10 to 2481.81 µs)."},
        BadPlan{"FolderNotEmpty", R"({"name": "a", "steps": [{}]})",
                "The folder out is not empty and holds no series. Choose an empty folder.",
                BadPlan::Out::FolderWithAFile},
        BadPlan{"OutputIsAFile", R"({"name": "a", "steps": [{}]})",
                "Cannot use the folder out: it is not a folder.", BadPlan::Out::File}),
    CaseName());

// A dry run states the plan and its steps and stops there: the output folder
// is not made.
TEST(SeriesDryRunTest, StatesThePlanAndMakesNoFolder) {
    TempDir dir;
    WriteText(dir / "plan.wqdseries", R"({"name": "light", "settings": {"m_nAverages": 2},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
        "count": 2}}]})");
    const WqdtoolResult result = RunWqdtool("series plan.wqdseries -d out --dry-run", dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("light: 2 steps, 4 averages, about "));
    EXPECT_THAT(result.out, HasSubstr("light-002.wqd  2 averages"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

// Averages done in the document at path; -1 while it cannot be read.
int AveragesDoneIn(const std::string& path) {
    HeadlessHost quiet;
    auto doc = ReadDocumentFile(path);
    return doc ? doc->m_nAveragesDone : -1;
}

// Waits (30 s at most) until the document at path holds an average.
void WaitForAnAverage(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (AveragesDoneIn(path) < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Once the document at path holds an average, sends signal to the program
// and waits for it to end; its wait status.
int SignalOnceMeasuring(pid_t pid, const std::string& path, int signal) {
    WaitForAnAverage(path);
    int status = 0;
    EXPECT_EQ(::kill(pid, signal), 0);
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
}

TEST(SeriesProcessTest, KilledInItsSecondStepAndResumed) {
    TempDir dir;
    SimulatorProcess simulator({"--strict", "--serial", "A800c6Jg"});
    ASSERT_THAT(simulator.Path(), HasSubstr("/dev/"));
    WriteText(dir / "light.wqdseries", R"({"name": "light",
        "settings": {"m_nAverages": 3, "m_nRepetition": 1},
        "readouts_us": [100],
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                              "count": 3}}]})");
    const std::string device = " --device 'tty:" + simulator.Path() + "'";
    const std::string environment = "WQD_TTY_SERIAL=A800c6Jg";
    const pid_t pid =
        StartWqdtool("series light.wqdseries -d out" + device, dir.Path(), environment);
    ASSERT_GT(pid, 0);
    const std::string step1 = dir / "out/light-001.wqd";
    const std::string step2 = dir / "out/light-002.wqd";
    ASSERT_TRUE(WIFSIGNALED(SignalOnceMeasuring(pid, step2, SIGKILL)));

    // What the kill left: step 1 complete, step 2 with the averages done.
    EXPECT_EQ(AveragesDoneIn(step1), 3);
    const int partial = AveragesDoneIn(step2);
    EXPECT_GE(partial, 1);
    EXPECT_LT(partial, 3);
    const std::string step1Bytes = ReadText(step1);
    // The killed series' lock file stays, naming it; nobody holds its lock.
    EXPECT_EQ(ReadText(dir / "out/.series.lock"), std::to_string(pid) + "\n");

    // The killed program's exclusive hold on the simulator's terminal stays
    // while the simulator keeps its end open: the resume talks to a new one.
    SimulatorProcess restarted({"--strict", "--serial", "A800c6Jg"});
    ASSERT_THAT(restarted.Path(), HasSubstr("/dev/"));
    const WqdtoolResult resumed =
        RunWqdtool("series light.wqdseries -d out --resume --quiet" +
                       std::string(" --device 'tty:") + restarted.Path() + "'",
                   dir.Path(), environment);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ReadText(step1), step1Bytes);
    EXPECT_EQ(AveragesDoneIn(step2), 3);
    EXPECT_EQ(AveragesDoneIn(dir / "out/light-003.wqd"), 3);
    const std::string summary = ReadText(dir / "out/summary.csv");
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 4);
    EXPECT_EQ(summary.find("partial"), std::string::npos) << summary;
    EXPECT_EQ(restarted.Stop(), 0) << restarted.Errors();
}

// Starts a series of three steps of three averages a second apart into
// dir/out on the simulated instrument; its process id.
pid_t StartSeriesOfThreeSteps(const TempDir& dir) {
    WriteText(dir / "light.wqdseries", R"({"name": "light",
        "settings": {"m_nAverages": 3, "m_nRepetition": 1},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                              "count": 3}}]})");
    return StartWqdtool("series light.wqdseries -d out --device sim --quiet", dir.Path());
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT in the second step stop the series as
// Stop does: the program says how far it got, exits with 128 + the signal,
// and keeps the first step whole and the second with its completed averages.
TEST(SeriesProcessTest, StopSignalsStopItAsStopDoes) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const pid_t pid = StartSeriesOfThreeSteps(dir);
        ASSERT_GT(pid, 0);
        const std::string step2 = dir / "out/light-002.wqd";
        const int status = SignalOnceMeasuring(pid, step2, signal);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(AveragesDoneIn(dir / "out/light-001.wqd"), 3);
        const int partial = AveragesDoneIn(step2);
        EXPECT_GE(partial, 1);
        EXPECT_LT(partial, 3);
        EXPECT_FALSE(std::filesystem::exists(dir / "out/light-003.wqd"));
        EXPECT_EQ(ReadText(dir / "wqdtool.err"), "Series stopped after 1 of 3 steps and " +
                                                     std::to_string(partial) +
                                                     " of 3 averages of step 2.\n");
        EXPECT_THAT(ReadText(dir / "out/summary.csv"), HasSubstr("partial"));
    }
}

// A second series on the folder of one that runs is refused at once, and the
// first goes on unharmed.
TEST(SeriesProcessTest, ASecondSeriesOnTheFolderIsRefusedAtOnce) {
    TempDir dir;
    TempDir other;
    const pid_t pid = StartSeriesOfThreeSteps(dir);
    ASSERT_GT(pid, 0);
    WaitForAnAverage(dir / "out/light-001.wqd");
    const WqdtoolResult second = RunWqdtool("series '" + (dir / "light.wqdseries") + "' -d '" +
                                                (dir / "out") + "' --device sim --resume --quiet",
                                            other.Path());
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "wqdtool series: The folder " + (dir / "out") +
                              " is in use by another series (process " + std::to_string(pid) +
                              ").\n");
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the first series ended meanwhile";
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(dir / "wqdtool.err");
    for (const char* step : {"out/light-001.wqd", "out/light-002.wqd", "out/light-003.wqd"}) {
        EXPECT_EQ(AveragesDoneIn(dir / step), 3) << step;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out/.series.lock"));
}

// --resume on a complete series says so, with --dry-run too; what is not a
// step's document at a step's name is said, measured again and replaced.
TEST(SeriesProcessTest, AResumeSaysWhatTheFolderHolds) {
    TempDir dir;
    WriteText(dir / "light.wqdseries", R"({"name": "light", "steps": [{}, {}]})");
    const std::string run = "series light.wqdseries -d out --device sim --quiet --resume";
    ASSERT_EQ(RunWqdtool(run, dir.Path()).status, 0);
    for (const char* dryRun : {" --dry-run", ""}) {
        const WqdtoolResult complete = RunWqdtool(run + dryRun, dir.Path());
        EXPECT_EQ(complete.status, 0) << dryRun;
        EXPECT_EQ(complete.out, "All 2 steps of the series light are complete.\n") << dryRun;
        EXPECT_EQ(complete.err, "") << dryRun;
    }

    WriteText(dir / "victim", "precious");
    std::filesystem::remove(dir / "out/light-002.wqd");
    std::filesystem::create_symlink(dir / "victim", dir / "out/light-002.wqd");
    const std::string said =
        "wqdtool series: light-002.wqd is a symbolic link: step 2 is measured again, and its "
        "document replaces the link, not what it points to.\n";
    const WqdtoolResult dry = RunWqdtool(run + " --dry-run", dir.Path());
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.err, said);
    EXPECT_THAT(dry.out, HasSubstr("Resuming at step 2 of 2.\n"));
    EXPECT_THAT(dry.out, HasSubstr("    2  light-002.wqd  1 average  step 2\n"));
    const WqdtoolResult resumed = RunWqdtool(run, dir.Path());
    EXPECT_EQ(resumed.status, 0);
    // Said before it starts; the log notes the link as it is replaced.
    EXPECT_THAT(resumed.err, StartsWith(said));
    EXPECT_EQ(ReadText(dir / "victim"), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(dir / "out/light-002.wqd")));
    EXPECT_EQ(AveragesDoneIn(dir / "out/light-002.wqd"), 1);
}

// Plan files, plan.json and summary.csv are read only as regular files of at
// most 16 MiB: a FIFO or a link to an endless device is refused at once.
TEST(SeriesProcessTest, PlansAreReadOnlyAsRegularFiles) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.wqdseries").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.wqdseries");
    for (const char* plan : {"fifo.wqdseries", "zero.wqdseries"}) {
        const WqdtoolResult result =
            RunWqdtool(std::string("series ") + plan + " -d out --device sim", dir.Path());
        EXPECT_EQ(result.status, 1) << plan;
        EXPECT_EQ(result.err, std::string("wqdtool series: Cannot read the plan ") + plan +
                                  ": it is not a regular file.\n");
    }
    WriteText(dir / "light.wqdseries", R"({"name": "light", "steps": [{}]})");
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_symlink("/dev/zero", dir / "out/plan.json");
    const WqdtoolResult resumed =
        RunWqdtool("series light.wqdseries -d out --device sim --resume", dir.Path());
    EXPECT_EQ(resumed.status, 1);
    EXPECT_EQ(resumed.err,
              "wqdtool series: The folder out holds a plan.json that cannot be read: it is a "
              "symbolic link. Choose an empty folder.\n");
}

}  // namespace
