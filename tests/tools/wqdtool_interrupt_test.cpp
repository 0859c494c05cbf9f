// wqdtool measure interrupted in the middle of a run against the simulator
// process: a kill leaves the averages completed so far in OUT, which is
// rewritten after each one; SIGINT, SIGTERM, SIGHUP and SIGQUIT stop like
// Stop, saying so, with exit status 128 + the signal and the same file.

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "tests/support/case_name.h"
#include "tests/support/simulator_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using ::testing::HasSubstr;

constexpr int kAverages = 5;

// Averages done in the document at path; -1 while it cannot be read.
int AveragesDoneIn(const std::string& path) {
    auto doc = OpenDocumentFile(path);
    return doc ? doc->m_nAveragesDone : -1;
}

struct Interruption {
    const char* name;
    int signal;
    bool exits;  // the program ends by itself, with 128 + signal
};
void PrintTo(const Interruption& c, std::ostream* os) {
    *os << c.name;
}

class InterruptTest : public ::testing::TestWithParam<Interruption> {
protected:
    HeadlessHost m_host;
};

TEST_P(InterruptTest, LeavesTheCompletedAveragesInTheOutput) {
    const Interruption& c = GetParam();
    TempDir dir;
    SimulatorProcess simulator({"--strict", "--serial", "A800c6Jg"});
    ASSERT_THAT(simulator.Path(), HasSubstr("/dev/"));
    {
        auto settings = NewDocument();
        ASSERT_TRUE(settings);
        settings->m_nAverages = kAverages;
        settings->m_nRepetition = 2;  // seconds between averages
        ASSERT_TRUE(settings->SaveSettingsFile(dir / "five.wqs"));
    }
    const std::string out = dir / "out.wqd";
    const pid_t pid = StartWqdtool("measure --settings '" + (dir / "five.wqs") + "' -o '" + out +
                                       "' --device 'tty:" + simulator.Path() + "'",
                                   dir.Path(), "WQD_TTY_SERIAL=A800c6Jg");
    ASSERT_GT(pid, 0);

    // Two averages take some two seconds; the third comes two seconds later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (AveragesDoneIn(out) < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(AveragesDoneIn(out), 2);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    std::ifstream errFile(dir / "wqdtool.err");
    std::stringstream err;
    err << errFile.rdbuf();
    if (c.exits) {
        ASSERT_TRUE(WIFEXITED(status)) << err.str();
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_EQ(err.str(), "Stopped after 2 of 5 averages.\n");
    } else {
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    auto doc = OpenDocumentFile(out);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nAveragesDone, 2);
    EXPECT_EQ(doc->m_nAverages, kAverages);
    EXPECT_EQ(doc->m_nPoints, 10);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest,
                         ::testing::Values(Interruption{"KILL", SIGKILL, false},
                                           Interruption{"INT", SIGINT, true},
                                           Interruption{"TERM", SIGTERM, true},
                                           Interruption{"HUP", SIGHUP, true},
                                           Interruption{"QUIT", SIGQUIT, true}),
                         CaseName());

}  // namespace
