// wqdtool measure --until, run as the built program on the simulated
// instrument: a run that ends once its figure is known well enough, one
// whose averages come first, and the targets and options it refuses.

#include <gmock/gmock.h>

#include <filesystem>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/measurement_details.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the built wqdtool on the simulated instrument with measure --until and checks how the run
// ends: exit status, the message on its error output and the run details stored in the document.
// The constructor writes a settings file of ten averages, which Measure passes to the program with
// a fixed output path in the same temporary folder. A test that wants other settings must
// overwrite that file before it calls Measure, and then read the document back.
class WqdtoolUntil : public ::testing::Test {
protected:
    WqdtoolUntil() {
        auto settings = NewDocument();
        settings->m_nAverages = 10;
        settings->m_nRepetition = 1;
        EXPECT_TRUE(settings->SaveSettingsFile(dir / "ten.wqs"));
    }
    WqdtoolResult Measure(const std::string& options) {
        return RunWqdtool("measure --device sim --quiet --settings '" + (dir / "ten.wqs") +
                              "' -o '" + (dir / "out.wqd") + "' " + options,
                          dir.Path());
    }

    HeadlessHost host;
    TempDir dir;
};

TEST_F(WqdtoolUntil, EndsOnceTheFigureIsKnownWellEnoughAndSaysSo) {
    // So loose a target that the third average, the first that may end the
    // run, meets it.
    const WqdtoolResult precise = Measure("--until readout=1000us:90%");
    EXPECT_EQ(precise.status, 0) << precise.err;
    EXPECT_THAT(precise.err,
                StartsWith("Precise enough after 3 of 10 averages: average at 1000 µs = "));
    EXPECT_THAT(precise.err, HasSubstr("target 90 %).\n"));
    auto doc = OpenDocumentFile(dir / "out.wqd");
    // Each link is tested before the next is followed, and a failure ends the test here, so the
    // lines below can dereference run and until.
    ASSERT_TRUE(doc && doc->m_details.run && doc->m_details.run->until);
    EXPECT_EQ(doc->m_nAveragesDone, 3);
    EXPECT_EQ(doc->m_details.run->outcome, kOutcomePrecise);
    EXPECT_EQ(doc->m_details.run->until->figure, "readout");
    EXPECT_EQ(doc->m_details.run->until->timeUs, 1000);
    // The option gives a percentage, the document holds a fraction: 90% is stored as 0.9.
    EXPECT_EQ(doc->m_details.run->until->relativeSe, 0.9);
    EXPECT_EQ(doc->m_details.run->until->end, kUntilPrecise);
    EXPECT_TRUE(doc->m_details.run->until->value);
}

TEST_F(WqdtoolUntil, TheSettingsAveragesFirstAreNoFailure) {
    // Measure names ten.wqs in its command line, so overwriting the fixture's file turns the limit
    // of ten averages into three.
    auto settings = NewDocument();
    settings->m_nAverages = 3;
    ASSERT_TRUE(settings->SaveSettingsFile(dir / "ten.wqs"));
    // The target is so tight that three averages miss it: the run ends on its averages, still with
    // status 0, and the message says the precision was not reached.
    const WqdtoolResult done = Measure("--until tau1:0.001%");
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_THAT(done.err, StartsWith("All 3 averages done, not precise enough: τ1 "));
    auto doc = OpenDocumentFile(dir / "out.wqd");
    ASSERT_TRUE(doc && doc->m_details.run && doc->m_details.run->until);
    EXPECT_EQ(doc->m_details.run->outcome, kOutcomeCompleted);
    // No --components was given, yet the record states the one component that the tau1 figure was
    // fitted with.
    EXPECT_EQ(doc->m_details.run->until->components, 1);
    EXPECT_EQ(doc->m_details.run->until->end, kUntilAveragesDone);
}

TEST_F(WqdtoolUntil, RefusesWhatItCannotMeasureBeforeTheInstrumentIsTouched) {
    // Each row pairs options with a fragment of the expected message, so the wording around it may
    // change. Status 2 sets these refusals apart from a run that ends normally with 0.
    const struct {
        const char* options;
        const char* error;
    } cases[] = {
        {"--components 2", "--components is the live fit's: give --until"},
        {"--until tau2:2%", "tau2 needs a fit of at least 2 components."},
        {"--until tau1:2% --components 4", "--components must be 1, 2 or 3."},
        {"--until beta:1% --components 2", "one component"},
        {"--until readout=1000us:1% --components 2", "a readout needs none"},
        {"--until tau1:2", "\"tau1:2\" is not a target"},
        {"--until tau1:150%", "above 0 and below 100"},
    };
    for (const auto& c : cases) {
        const WqdtoolResult refused = Measure(c.options);
        EXPECT_EQ(refused.status, 2) << c.options;
        EXPECT_THAT(refused.err, HasSubstr(c.error)) << c.options;
        // All rows share one folder, so a document written by an earlier row would make the later
        // ones fail too.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wqd")) << c.options;
    }
    // The target is measure's alone.
    EXPECT_EQ(
        RunWqdtool("calibrate-offset --device sim --until tau1:2% -o '" + (dir / "c.wqd") + "'",
                   dir.Path())
            .status,
        2);
}

}  // namespace
