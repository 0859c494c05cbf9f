// wqdtool measure against the simulator process whose read-out holds a stray
// byte and sends its last byte late: the shifted average never reaches OUT.
// A stray byte in the last average's words makes it be measured again, and
// OUT holds the averages a sound run measures; one in every header stops the
// run before any average is kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "tests/support/case_name.h"
#include "tests/support/simulator_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

// A sequence of the new document's settings (10 pulses, revision 1): 571
// answers; the second's read-out runs from answer 638 on, and its first
// points' words from 641 on.
constexpr long kStrayInSecondReadout = 571 + 80;

struct Shift {
    const char* name;
    bool inHeader;  // else in the words of the second and last average
    int tailMs;
};
void PrintTo(const Shift& c, std::ostream* os) {
    *os << c.name;
}

class ShiftedReadoutTest : public ::testing::TestWithParam<Shift> {
protected:
    // wqdtool measure of averages on a strict simulator with these options.
    WqdtoolResult Measure(std::vector<std::string> options, int averages) {
        options.insert(options.end(), {"--strict", "--serial", "A800c6Jg"});
        SimulatorProcess simulator(options);
        EXPECT_THAT(simulator.Path(), ::testing::HasSubstr("/dev/"));
        auto settings = NewDocument();
        settings->m_nAverages = averages;
        EXPECT_TRUE(settings->SaveSettingsFile(dir / "run.wqs"));
        return RunWqdtool("measure --quiet --settings '" + (dir / "run.wqs") + "' -o '" + Out() +
                              "' --device 'tty:" + simulator.Path() + "'",
                          dir.Path(), "WQD_TTY_SERIAL=A800c6Jg");
    }
    std::string Out() const { return dir / "out.wqd"; }

    HeadlessHost host;
    TempDir dir;
};

TEST_P(ShiftedReadoutTest, NeverReachesTheDocument) {
    const Shift& c = GetParam();
    std::vector<std::string> options{"--late-tail", std::to_string(c.tailMs)};
    if (c.inHeader) {
        options.push_back("--stray-in-header");
        const WqdtoolResult result = Measure(options, 2);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "The instrument's answers were out of step. The run was stopped after 0 of 2 "
                  "averages.\n");
        EXPECT_FALSE(OpenDocumentFile(Out()));
        return;
    }
    // A sound run's first and third averages: the second sequence, shifted,
    // is measured again as the third.
    ASSERT_EQ(Measure({}, 3).status, 0);
    const auto sound = OpenDocumentFile(Out());
    ASSERT_TRUE(sound);

    options.insert(options.end(), {"--stray-after", std::to_string(kStrayInSecondReadout)});
    const WqdtoolResult result = Measure(options, 2);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto doc = OpenDocumentFile(Out());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->m_nAveragesDone, 2);
    ASSERT_TRUE(doc->m_details.run);
    EXPECT_EQ(doc->m_details.run->outcome, kOutcomeCompleted);
    for (int i = 0; i < kMaxPoints; ++i) {
        EXPECT_EQ(doc->m_dCurve[0][i], sound->m_dCurve[0][i]) << i;
        EXPECT_EQ(doc->m_dCurve[1][i], sound->m_dCurve[2][i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, ShiftedReadoutTest,
                         ::testing::Values(Shift{"InTheHeader3ms", true, 3},
                                           Shift{"InTheHeader10ms", true, 10},
                                           Shift{"InTheHeader50ms", true, 50},
                                           Shift{"InTheHeader200ms", true, 200},
                                           Shift{"InTheLastAverage3ms", false, 3},
                                           Shift{"InTheLastAverage10ms", false, 10},
                                           Shift{"InTheLastAverage50ms", false, 50},
                                           Shift{"InTheLastAverage200ms", false, 200}),
                         CaseName());

}  // namespace
