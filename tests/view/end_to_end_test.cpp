// wqdtool measure and calibrate-offset against `wqdtool simulate`, a separate
// process serving the simulated instrument on a pseudo-terminal, in real
// time.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/settings_block.h"
#include "tests/support/simulator_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;

class EndToEndTest : public ::testing::Test {
protected:
    // Runs wqdtool with the arguments against the simulator; the exit status.
    // Its standard error goes to m_errors. The profile lives in a folder of
    // the test's own.
    int Tool(const std::string& arguments, const SimulatorProcess& simulator) {
        const WqdtoolResult result =
            RunWqdtool(arguments + " --device 'tty:" + simulator.Path() + "'", m_dir.Path(),
                       "WQD_TTY_SERIAL=A800c6Jg");
        m_errors = result.err;
        return result.status;
    }
    std::string Out() const { return m_dir / "out.wqd"; }

    TempDir m_dir;
    std::string m_errors;
    HeadlessHost m_host;
};

TEST_F(EndToEndTest, MeasureSavesTheRunOfTheSettingsFile) {
    SimulatorProcess simulator({"--strict", "--serial", "A800c6Jg"});
    ASSERT_THAT(simulator.Path(), HasSubstr("/dev/"));
    {
        auto settings = NewDocument();
        ASSERT_TRUE(settings);
        settings->m_nPulses = 20;
        settings->m_nAverages = 2;
        ASSERT_TRUE(settings->SaveSettingsFile((m_dir / "two.wqs")));
    }

    ASSERT_EQ(
        Tool("measure --settings '" + (m_dir / "two.wqs") + "' -o '" + Out() + "'", simulator), 0)
        << m_errors;
    // Standard error is not a terminal here: no progress line.
    EXPECT_EQ(m_errors, "");
    // The record, then the measurement details of the run.
    EXPECT_GT(fs::file_size(Out()), kDocumentFileLength);
    EXPECT_EQ(kDocumentFileLength, 24653u);
    auto doc = OpenDocumentFile(Out());
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->m_details.run);
    EXPECT_EQ(doc->m_details.run->device, "tty:" + simulator.Path());
    EXPECT_EQ(doc->m_details.run->serialNumber, "A800c6Jg");
    EXPECT_EQ(doc->m_details.run->outcome, kOutcomeCompleted);
    EXPECT_EQ(doc->m_nPoints, 20);
    EXPECT_EQ(doc->m_nAveragesDone, 2);
    EXPECT_GT(doc->m_dTime[19], doc->m_dTime[0]);
    EXPECT_NE(doc->m_dCurve[1][5], doc->m_dCurve[0][5]);  // two sequences, each with its noise
    EXPECT_EQ(simulator.Stop(), 0) << "the strict simulator rejected a byte";
}

// A stray byte in the first read-out of the new document's run (10 pulses, 571
// answers a sequence): the average is measured again and the run completes.
TEST_F(EndToEndTest, StrayByteAverageIsMeasuredAgain) {
    SimulatorProcess simulator({"--strict", "--serial", "A800c6Jg", "--stray-after", "400"});
    ASSERT_EQ(Tool("measure -o '" + Out() + "'", simulator), 0) << m_errors;
    auto doc = OpenDocumentFile(Out());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nAveragesDone, 1);
    EXPECT_EQ(simulator.Stop(), 0) << "the strict simulator rejected a byte";
}

TEST_F(EndToEndTest, CalibrateOffsetSavesTheDarkLevel) {
    SimulatorProcess simulator({"--strict", "--serial", "A800c6Jg"});
    ASSERT_EQ(Tool("calibrate-offset -o '" + Out() + "'", simulator), 0) << m_errors;
    auto doc = OpenDocumentFile(Out());
    ASSERT_TRUE(doc);
    EXPECT_NEAR(doc->m_dOffset, 0.05, 0.01);  // the simulator's level without light
    EXPECT_EQ(doc->m_nPoints, 0);
    EXPECT_EQ(simulator.Stop(), 0) << "the strict simulator rejected a byte";
}

TEST_F(EndToEndTest, SilentInstrumentFailsWithTheMessageAndSavesNothing) {
    SimulatorProcess simulator({"--silent"});
    EXPECT_EQ(Tool("measure --mode background -o '" + Out() + "'", simulator), 1);
    EXPECT_EQ(m_errors,
              "The instrument stopped answering. Check that it is switched on and connected. "
              "The run was stopped after 0 of 1 averages.\n");
    EXPECT_FALSE(fs::exists(Out()));
}

// The simulator goes in the third sequence (66 bytes from the host each), as
// an unplugged bridge does: the run says so and keeps the two averages done.
TEST_F(EndToEndTest, UnpluggedBridgeSaysSoAndKeepsTheAveragesDone) {
    SimulatorProcess simulator({"--serial", "A800c6Jg", "--vanish-after", "160"});
    {
        auto settings = NewDocument();
        ASSERT_TRUE(settings);
        settings->m_nAverages = 3;
        ASSERT_TRUE(settings->SaveSettingsFile((m_dir / "three.wqs")));
    }
    EXPECT_EQ(
        Tool("measure --settings '" + (m_dir / "three.wqs") + "' -o '" + Out() + "'", simulator),
        1);
    // After the log line of the failed read, which failures always get.
    EXPECT_THAT(m_errors, EndsWith("\nThe bridge A800c6Jg was unplugged. The run was stopped after "
                                   "2 of 3 averages.\n"));
    auto doc = OpenDocumentFile(Out());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nAveragesDone, 2);
    ASSERT_TRUE(doc->m_details.run);
    EXPECT_EQ(doc->m_details.run->outcome, kOutcomeFailed);
}

}  // namespace
