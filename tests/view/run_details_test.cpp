// The measurement details a run leaves in its document, and a document
// measured in a scope mode drawn again from its file as its window drew it.

#include <gmock/gmock.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "device/bridge_selection.h"
#include "device/wire_protocol.h"
#include "record/document_io.h"
#include "record/utc_time.h"
#include "tests/support/drawing_log.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/view/view_fixture.h"
#include "view/form_ids.h"

namespace {

using ::testing::IsEmpty;

// The simulated instrument vanishes as an unplugged bridge does.
constexpr const char* kUnplugged = "The bridge A800c6Jg was unplugged.";
// A sequence of the new document's settings: 66 bytes from the host.
constexpr long kBytesPerSequence = 66;

// Reads the real clock, not the fixture's virtual one, because the test compares it with the
// timestamps a run writes into its details.
std::time_t NowSeconds() {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

class RunDetailsTest : public ViewTest {
protected:
    // Dereferences without a check, so a run must have stored its details first; the first test
    // asserts that before it calls this.
    const RunDetails& Run() const { return *doc.m_details.run; }

    TempDir dir;
};

TEST_F(RunDetailsTest, ACompletedRunSaysWhenWhereAndHow) {
    Attach();
    view.OnCmdMsg(ID_MODE_SCOPE_INTEGRATOR, nullptr);
    view.OnCmdMsg(ID_EXT_TRIGGER, nullptr);
    view.OnCmdMsg(ID_TRIGGER_FALLING, nullptr);
    view.m_nRateIndex = 2;
    Type(IDC_AVERAGES, 2);
    // The two readings bracket the run. All comparisons below allow equality, since the waits pass
    // in virtual time and the whole run can fall within one second of the real clock.
    const std::time_t before = NowSeconds();
    Start();
    const std::time_t after = NowSeconds();

    ASSERT_THAT(MessageTexts(), IsEmpty());
    ASSERT_TRUE(doc.m_details.run);
    EXPECT_EQ(doc.m_details.programName, "WQD");
    EXPECT_EQ(doc.m_details.programVersion, "1.0");
    const auto started = ParseTimestamp(Run().started);
    const auto ended = ParseTimestamp(Run().ended);
    // Both texts must parse before the comparisons below dereference them.
    ASSERT_TRUE(started && ended) << Run().started << " " << Run().ended;
    EXPECT_LE(before, *started);
    EXPECT_LE(*started, *ended);
    EXPECT_LE(*ended, after);
    EXPECT_EQ(Run().device, DeviceValue(SelectedDevice()));
    EXPECT_EQ(Run().serialNumber, kRevision1SerialNumber);
    EXPECT_EQ(Run().revision, 1);
    EXPECT_EQ(Run().rateIndex, 2);
    EXPECT_TRUE(Run().extTrigger);
    EXPECT_TRUE(Run().fallingEdge);
    EXPECT_FALSE(Run().pulseHeight);
    EXPECT_EQ(Run().averagesPlanned, 2);
    EXPECT_EQ(Run().averagesDone, 2);
    EXPECT_EQ(Run().outcome, kOutcomeCompleted);
    EXPECT_EQ(Run().failure, "");
}

TEST_F(RunDetailsTest, AStoppedOrFailedRunSaysHowFarItGot) {
    Attach();
    Type(IDC_AVERAGES, 3);
    Type(IDC_REPETITION, 60);
    // With a period of 60 s the second average is not due before the stop at 30 s, so the run ends
    // in the pause with exactly one average done.
    StopAt(clock.NowMs() + 30000);
    Start();
    ASSERT_EQ(doc.m_nAveragesDone, 1);
    EXPECT_EQ(Run().outcome, kOutcomeStopped);
    EXPECT_EQ(Run().averagesPlanned, 3);
    EXPECT_EQ(Run().averagesDone, 1);
    EXPECT_FALSE(Run().ended.empty());

    // The bridge goes after 2 * 66 + 30 = 162 bytes: two whole sequences pass and the third breaks
    // off 30 bytes in, which leaves two of the three averages.
    Attach({.vanishAfter = 2 * kBytesPerSequence + 30});
    Type(IDC_REPETITION, 1);
    Start();
    ASSERT_EQ(doc.m_nAveragesDone, 2);
    EXPECT_EQ(Run().outcome, kOutcomeFailed);
    EXPECT_EQ(Run().failure, kUnplugged);
    EXPECT_EQ(Run().averagesDone, 2);
}

TEST_F(RunDetailsTest, ARunThatMeasuresNothingLeavesTheDetailsAlone) {
    Attach();
    Start();
    // A copy, since Run() returns a reference into the document and would otherwise be compared
    // with itself.
    const RunDetails first = Run();
    doc.SetModifiedFlag(false);
    Attach({.silent = true});
    // A count other than the first run's, so that details written by the failing run would differ
    // from the copy.
    Type(IDC_AVERAGES, 4);
    Start();
    EXPECT_EQ(Run(), first);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(RunDetailsTest, ANewRunKeepsTheUsersWordsAndForgetsTheOldRun) {
    doc.m_details.sample = "leaf 3";
    doc.m_details.notes = "dark-adapted";
    doc.m_details.SetSeries("light curve", 4);
    doc.m_details.fit = nlohmann::ordered_json{{"model", "exp1"}};
    // One kept member sits inside the old run's object and one beside it; the new run must drop
    // the first with the old run and carry the second over.
    doc.m_details.kept = nlohmann::ordered_json{{"run", {{"cooling", -20}}}, {"lamp", "new"}};
    Attach();
    Start();
    const nlohmann::ordered_json json = DetailsObject(doc.m_details);
    EXPECT_EQ(json["sample"], "leaf 3");
    EXPECT_EQ(json["notes"], "dark-adapted");
    EXPECT_EQ(json["series"]["step"], 4);
    EXPECT_EQ(json["lamp"], "new");
    EXPECT_FALSE(json.contains("fit"));
    EXPECT_FALSE(json["run"].contains("cooling"));
}

TEST_F(RunDetailsTest, AScopeDocumentReopenedIsDrawnAsItsWindowDrewIt) {
    Attach();
    view.OnCmdMsg(ID_MODE_SCOPE_PREAMP, nullptr);
    Type(IDC_AVERAGES, 2);
    Start();
    ASSERT_THAT(MessageTexts(), IsEmpty());
    CRecordingDC afterRun;
    view.OnDraw(&afterRun);
    // Makes sure the drawing compared below has the scope's axis.
    ASSERT_TRUE(AnyLineContains(afterRun.Log(), "\"time [us]\""));
    const std::string path = dir / "scope.wqd";
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // Another window on the reopened document draws the same calls.
    const auto drawnFrom = [](const std::string& file) {
        // Expectations inside the lambda cannot be fatal ones, because it returns a value.
        auto reopened = OpenDocumentFile(file);
        EXPECT_TRUE(reopened);
        CWQDView other;
        HeadlessWindow otherWindow{other, FindDialogTemplate(IDD_WQD_FORM)};
        reopened->AddView(&other);
        other.OnInitialUpdate();
        CRecordingDC dc;
        other.OnDraw(&dc);
        // The view is destroyed before the document, being declared later, so it is taken off the
        // document's list first.
        reopened->RemoveView(&other);
        return dc.Log();
    };
    EXPECT_EQ(drawnFrom(path), afterRun.Log());

    // Its record alone, as the layout without details keeps it, is drawn
    // otherwise: on the log axis with the range 0% to 0%.
    const recordtest::Bytes image = recordtest::ReadBytes(path);
    // Cuts the file after the record's 24653 bytes, so the details that follow are gone.
    recordtest::WriteBytes(dir / "record.wqd",
                           recordtest::Bytes(image.begin(), image.begin() + 24653));
    const std::vector<std::string> recordOnly = drawnFrom(dir / "record.wqd");
    // Guards the call of front() below, which needs at least one line.
    ASSERT_FALSE(recordOnly.empty());
    EXPECT_TRUE(AnyLineContains(recordOnly, "\"log time/us\""));
    EXPECT_NE(recordOnly.front().find("\"Signal range:0% to 0%\""), std::string::npos);
}

}  // namespace
