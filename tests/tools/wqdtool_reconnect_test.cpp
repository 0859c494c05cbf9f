// wqdtool measure --reconnect against the simulator process: the instrument
// vanishes in the middle of a run (its terminal hangs up as an unplugged
// bridge's does) and comes back at the same tty path, a link that a new
// simulator's terminal takes over; the run says so, measures the interrupted
// average again and completes. --reconnect takes seconds, and only measure
// takes it.

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "tests/support/simulator_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What wqdtool said on standard error: its lines without those of the log
// ("07:27:43.231964 [error] …"), which the failures of system calls always get.
std::string Said(const std::filesystem::path& path) {
    std::istringstream lines(ReadText(path));
    std::string said;
    for (std::string line; std::getline(lines, line);) {
        if (!(line.size() > 16 && line[2] == ':' && line[5] == ':' && line[8] == '.' &&
              line.find(" [") != std::string::npos)) {
            said += line + "\n";
        }
    }
    return said;
}

// Points link at target, replacing what it pointed at in one step.
void PointLink(const std::filesystem::path& link, const std::string& target) {
    const std::filesystem::path next = link.string() + ".next";
    std::filesystem::remove(next);
    std::filesystem::create_symlink(target, next);
    std::filesystem::rename(next, link);
}

TEST(WqdtoolReconnectTest, TheRunWaitsForTheInstrumentAtTheSameTtyPath) {
    HeadlessHost host;
    TempDir dir;
    {
        auto settings = NewDocument();
        ASSERT_TRUE(settings);
        settings->m_nAverages = 3;
        settings->m_nRepetition = 1;
        ASSERT_TRUE(settings->SaveSettingsFile(dir / "three.wqs"));
    }
    // Gone in the second sequence's programming: 66 bytes a sequence.
    auto first = std::make_unique<SimulatorProcess>(
        std::vector<std::string>{"--strict", "--serial", "A800c6Jg", "--vanish-after", "86"});
    ASSERT_THAT(first->Path(), HasSubstr("/dev/"));
    const std::filesystem::path link = dir / "instrument";
    PointLink(link, first->Path());
    const std::string out = dir / "out.wqd";
    const pid_t pid = StartWqdtool("measure --reconnect 30 --settings '" + (dir / "three.wqs") +
                                       "' -o '" + out + "' --device 'tty:" + link.string() + "'",
                                   dir.Path(), "WQD_TTY_SERIAL=A800c6Jg");
    ASSERT_GT(pid, 0);

    const std::string lost =
        "Instrument lost at average 2 (the bridge A800c6Jg was unplugged). Waiting for it to "
        "come back…\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Said(dir / "wqdtool.err") != lost && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(Said(dir / "wqdtool.err"), lost);
    first.reset();
    SimulatorProcess second({"--strict", "--serial", "A800c6Jg"});
    ASSERT_THAT(second.Path(), HasSubstr("/dev/"));
    PointLink(link, second.Path());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    const std::string err = Said(dir / "wqdtool.err");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    ASSERT_EQ(err.substr(0, lost.size()), lost);
    EXPECT_THAT(err.substr(lost.size()), MatchesRegex("Instrument back after 0:0[1-9]\\.\n"));
    EXPECT_EQ(second.Stop(), 0) << second.Errors();
    auto doc = OpenDocumentFile(out);
    ASSERT_TRUE(doc && doc->m_details.run);
    EXPECT_EQ(doc->m_nAveragesDone, 3);
    EXPECT_EQ(doc->m_details.run->outcome, "completed");
    ASSERT_EQ(doc->m_details.run->interruptions.size(), 1u);
    EXPECT_EQ(doc->m_details.run->interruptions[0].average, 2);
    EXPECT_EQ(doc->m_details.run->interruptions[0].reason, "The bridge A800c6Jg was unplugged.");
    EXPECT_NE(doc->m_details.run->interruptions[0].back, "");
}

TEST(WqdtoolReconnectTest, TakesSecondsAndOnlyForMeasure) {
    TempDir dir;
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
        {"measure --device sim --reconnect soon -o r.wqd",
         "wqdtool measure: --reconnect takes seconds from 0 to 604800\n"},
        {"measure --device sim --reconnect -5 -o r.wqd", "usage: wqdtool measure"},
        {"measure --device sim --reconnect 604801 -o r.wqd",
         "wqdtool measure: --reconnect takes seconds from 0 to 604800\n"},
        {"calibrate-offset --device sim --reconnect 60 -o r.wqd",
         "usage: wqdtool calibrate-offset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const WqdtoolResult result = RunWqdtool(c.arguments, dir.Path());
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.error));
        EXPECT_FALSE(std::filesystem::exists(dir / "r.wqd"));
    }
    const WqdtoolResult measured =
        RunWqdtool("measure --device sim --reconnect 2.5 --quiet -o r.wqd", dir.Path());
    EXPECT_EQ(measured.status, 0) << measured.err;
    EXPECT_EQ(measured.err, "");
}

}  // namespace
