// Export data and Copy: the text, its number format, and the two commands.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/cmdtarget.h"
#include "framework/headless/headless_host.h"
#include "record/export_text.h"
#include "record/record_ids.h"
#include "record/wqddoc.h"
#include "tests/support/nexus_read.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Numbers are written as printf's %g does, with six significant digits, but with at least three
// digits in the exponent. The choice of form follows the rounded value: 999999 stays plain, while
// 999999.5 rounds up to seven digits and becomes 1e+006. At the small end 0.0001 is still plain
// and 0.00001 is not. Zero keeps its sign, and NaN loses it.
TEST(ExportNumber, PrintfGeneralFormatWithThreeDigitExponent) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {10, "10"},
        {0.5, "0.5"},
        {0.0000123, "1.23e-005"},
        {1500000, "1.5e+006"},
        {1e6, "1e+006"},
        {999999, "999999"},
        {999999.5, "1e+006"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {123456789, "1.23457e+008"},
        {-2.5e-300, "-2.5e-300"},
        {1e100, "1e+100"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0 / 3.0, "0.333333"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatExportNumber(value), text) << text;
    }
}

// Each test fills a fresh document by hand and sends it the menu commands, with the host standing
// in for dialogs, messages and the clipboard. The document is declared last, so it is destroyed
// while the host still exists.
class Export : public ::testing::Test {
protected:
    // Passing a CCmdUI asks for the state of the command without running it; the tests run a
    // command by passing nullptr instead.
    bool Enabled(UINT id) {
        CCmdUI state(id);
        EXPECT_TRUE(doc.OnCmdMsg(id, &state));
        return state.m_bEnabled;
    }

    HeadlessHost host;
    TempDir dir;
    CWQDDoc doc;
};

// With a single average the curve would repeat the mean, so its column is left out: the 99 must
// not appear.
TEST_F(Export, OneAverageGivesTimeAndAverage) {
    doc.m_nPoints = 1;
    doc.m_nAverages = 1;
    doc.m_dTime[0] = 10;
    doc.m_dCurve[0][0] = 99;
    doc.m_dAverage[0] = 0.5;
    EXPECT_EQ(BuildExportText(doc), "10\t0.5\r\n");
}

TEST_F(Export, SeveralAveragesGiveOneColumnPerRequestedCurve) {
    doc.m_nPoints = 2;
    doc.m_nAverages = 3;
    doc.m_nAveragesDone = 1;  // the columns follow the averages asked for
    for (int i = 0; i < 2; ++i) {
        doc.m_dTime[i] = i + 1;
        for (int row = 0; row < 3; ++row) {
            // Row and point can be told from the value: the third curve at the second point is 10
            // * 3 + 1 = 31.
            doc.m_dCurve[row][i] = 10 * (row + 1) + i;
        }
        doc.m_dAverage[i] = 0.25 + i;
    }
    doc.m_dTime[2] = 77;  // beyond m_nPoints: not written
    EXPECT_EQ(BuildExportText(doc), "1\t10\t20\t30\t0.25\r\n2\t11\t21\t31\t1.25\r\n");
}

TEST_F(Export, CommandsAreEnabledOnlyWithData) {
    EXPECT_FALSE(Enabled(ID_EXPORT_DATA));
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    // Run directly, the commands must check for data themselves and not rely on a disabled menu
    // item: no dialog opens and the clipboard stays unset.
    doc.OnCmdMsg(ID_EXPORT_DATA, nullptr);
    doc.OnCmdMsg(ID_EDIT_COPY, nullptr);
    EXPECT_TRUE(host.FileDialogs().empty());
    EXPECT_FALSE(host.ClipboardText());

    // One point is enough; no average has to be set.
    doc.m_nPoints = 1;
    EXPECT_TRUE(Enabled(ID_EXPORT_DATA));
    EXPECT_TRUE(Enabled(ID_EDIT_COPY));
}

TEST_F(Export, ExportWritesTheTextToTheChosenFile) {
    doc.m_nPoints = 2;
    doc.m_nAverages = 1;
    doc.m_dTime[0] = 1500000;
    // The first average and the second time are left as they are in a new document, and the
    // expected text relies on their being zero.
    doc.m_dAverage[1] = 0.0000123;
    // The answer is queued before the command, which asks for the file while it runs. The name has
    // no ending, and the export adds .txt.
    host.QueueFileDialogAnswer(dir / "data");
    doc.OnCmdMsg(ID_EXPORT_DATA, nullptr);

    ASSERT_EQ(host.FileDialogs().size(), 1u);
    ExpectSaveDialog(host.FileDialogs()[0], "txt",
                     "Text files (*.txt) |*.txt| All files (*.*) |*.*| NeXus files (*.nxs) "
                     "|*.nxs||");
    std::string expected = "1.5e+006\t0\r\n0\t1.23e-005\r\n";
    EXPECT_EQ(ReadBytes(dir / "data.txt"), Bytes(expected.begin(), expected.end()));

    // A path that cannot be created: nothing written, and the user is told.
    host.QueueFileDialogAnswer(dir / "no-such-folder/data.txt");
    doc.OnCmdMsg(ID_EXPORT_DATA, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
    // A single message in all also shows that the first, successful export reported nothing.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Cannot save file " + (dir / "no-such-folder/data.txt") +
                                           ": No such file or directory.");
}

TEST_F(Export, TheNexusTypeWritesANexusFileOfTheDocument) {
    doc.m_nPoints = 2;
    doc.m_nAverages = doc.m_nAveragesDone = 1;
    doc.m_dTime[0] = 10;
    doc.m_dTime[1] = 20;
    doc.m_dCurve[0][0] = doc.m_dAverage[0] = 0.5;
    doc.m_dCurve[0][1] = doc.m_dAverage[1] = 0.25;
    // Two ways to ask for NeXus: the type chosen in the dialog, which adds .nxs to a bare name, or
    // an ending typed by the user, in either case of letters, while another type is selected. The
    // two commands take the answers in the order queued.
    host.QueueFileDialogAnswer(dir / "data", 2);
    host.QueueFileDialogAnswer(dir / "typed.NXS", 0);
    doc.OnCmdMsg(ID_EXPORT_DATA, nullptr);
    doc.OnCmdMsg(ID_EXPORT_DATA, nullptr);

    EXPECT_TRUE(host.Messages().empty());
    // The chosen type must replace the text export, not add to it.
    EXPECT_FALSE(std::filesystem::exists(dir / "data.txt"));
    for (const char* name : {"data.nxs", "typed.NXS"}) {
        const nexustest::File file(dir / name);
        ASSERT_TRUE(file.IsOpen()) << name;
        EXPECT_EQ(file.Doubles("entry/data/mean"), (std::vector<double>{0.5, 0.25})) << name;
        EXPECT_EQ(file.Doubles("entry/data/time"), (std::vector<double>{10, 20})) << name;
    }
}

TEST_F(Export, CopyUsesTheLocaleSeparatorAndATrailingSpace) {
    doc.m_nPoints = 1;
    doc.m_nAverages = 1;
    doc.m_dTime[0] = 10;
    doc.m_dAverage[0] = 0.5;
    // Copied text ends in a space after the last line break. An empty separator falls back to a
    // point, and a character of several bytes must be taken whole, since half of it is not valid
    // UTF-8. That literal is split before the 5 because a hex escape would otherwise take the
    // digit in.
    const std::pair<const char*, const char*> cases[] = {
        {".", "10\t0.5\r\n "},
        {",", "10\t0,5\r\n "},
        {",.", "10\t0,5\r\n "},  // the first character counts
        {"\xD9\xAB",
         "10\t0\xD9\xAB"
         "5\r\n "},  // a separator of two bytes in UTF-8
        {"", "10\t0.5\r\n "},
    };
    // One document serves all the passes, since each copy replaces the text of the one before.
    for (const auto& [separator, text] : cases) {
        host.SetDecimalSeparator(separator);
        doc.OnCmdMsg(ID_EDIT_COPY, nullptr);
        EXPECT_EQ(host.ClipboardText(), std::optional<std::string>(text)) << separator;
    }
    // The export file keeps its points whatever the locale says.
    host.SetDecimalSeparator(",");
    EXPECT_EQ(BuildExportText(doc), "10\t0.5\r\n");
}

TEST_F(Export, CopyWithAClipboardThatCannotBeOpenedDoesNothing) {
    // Without a point the command would stop for lack of data and never reach the clipboard, and
    // the test would prove nothing.
    doc.m_nPoints = 1;
    host.SetClipboardFails(true);
    doc.OnCmdMsg(ID_EDIT_COPY, nullptr);
    EXPECT_FALSE(host.ClipboardText());
    // Unlike a failed export, a failed copy is silent.
    EXPECT_TRUE(host.Messages().empty());
}

}  // namespace
